/* The workbook's floor: the benchmark table's rows written straight into
 * libxlsxwriter in constant-memory mode, with no Paradox table read. The
 * values are made again from the benchmark's own sequence (bench/Bench.cpp,
 * WriteTable), so the sheets come out as the workbook sink writes them from
 * the table: the same cells, formats, widths, header, frozen row, autofilter
 * and further sheets past 1,048,575 rows. What is left between the two is
 * the reading of the table and the sink's own work.
 *
 *   bench_xlsx_floor RECORDS SHEET TARGET
 */

#include <xlsxwriter.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t state = 0x2545F4914F6CDD1Dull;

static uint32_t Next(void) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(state >> 32);
}

static int Between(int lo, int hi) { return lo + (int)(Next() % (uint32_t)(hi - lo + 1)); }

static int Null(void) { return Next() % 10 == 0; }

static void Word(char* out, int minLength, int maxLength) {
    int n = Between(minLength, maxLength);
    for (int i = 0; i < n; ++i) out[i] = (char)('a' + Next() % 26);
    out[0] = (char)(out[0] - 32);
    out[n] = 0;
}

/* Days from 0001-01-01 (day 1) as the test writer counts them. */
static int32_t ParadoxDay(int year, int month, int day) {
    long long y = year - (month <= 2);
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (int32_t)(era * 146097 + doe - 719468 + 719163);
}

#define COLUMNS 9
#define SHEET_RECORDS 1048575u

static const char* const names[COLUMNS] = {"ID", "NAME", "CITY", "SHORTNUM", "LONGNUM",
                                           "AMOUNT", "DAY", "CLOCK", "STAMP"};
/* Display widths; the date and time columns as wide as their formats' text and one. */
static const double widths[COLUMNS] = {10, 20, 40, 10, 10, 10, 11, 10, 20};

static lxw_workbook* book;
static lxw_format *bold, *dateFormat, *timeFormat, *stampFormat;

static lxw_worksheet* AddSheet(const char* name) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    if (!sheet) {
        fprintf(stderr, "bench_xlsx_floor: no sheet %s\n", name);
        exit(1);
    }
    for (int c = 0; c < COLUMNS; ++c) {
        worksheet_set_column(sheet, (lxw_col_t)c, (lxw_col_t)c, widths[c], NULL);
        worksheet_write_string(sheet, 0, (lxw_col_t)c, names[c], bold);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    return sheet;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "Kullanım: bench_xlsx_floor KAYIT SAYFA HEDEF\n");
        return 2;
    }
    const long records = atol(argv[1]);
    const char* first = argv[2];
    lxw_workbook_options options = {0};
    options.constant_memory = LXW_TRUE;
    const char* folder = getenv("TMPDIR");
    options.tmpdir = folder && *folder ? (char*)folder : NULL;
    book = workbook_new_opt(argv[3], &options);
    if (!book) return 1;
    /* The sink's formats, in its order. */
    bold = workbook_add_format(book);
    format_set_bold(bold);
    dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    timeFormat = workbook_add_format(book);
    format_set_num_format(timeFormat, "hh:mm:ss");
    stampFormat = workbook_add_format(book);
    format_set_num_format(stampFormat, "yyyy-mm-dd hh:mm:ss");
    format_set_num_format(workbook_add_format(book), "#,##0.00");

    lxw_worksheet* sheet = AddSheet(first);
    int part = 1;
    lxw_row_t row = 0;
    const int firstDay = ParadoxDay(1950, 1, 1), lastDay = ParadoxDay(2030, 12, 31);
    char text[64];
    for (long i = 1; i <= records; ++i) {
        if (row == SHEET_RECORDS) {
            worksheet_autofilter(sheet, 0, 0, row, COLUMNS - 1);
            char name[64];
            snprintf(name, sizeof name, "%s (%d)", first, ++part);
            sheet = AddSheet(name);
            row = 0;
        }
        ++row;
        const int day = Between(firstDay, lastDay);
        const int ms = Between(0, 86399) * 1000;
        worksheet_write_number(sheet, row, 0, (double)i, NULL);
        if (!Null()) {
            Word(text, 3, 20);
            worksheet_write_string(sheet, row, 1, text, NULL);
        }
        if (!Null()) {
            Word(text, 3, 40);
            worksheet_write_string(sheet, row, 2, text, NULL);
        }
        /* The lowest short and long are stored as zero bytes: blank in the table. */
        if (!Null()) {
            const int value = Between(-32768, 32767);
            if (value != -32768) worksheet_write_number(sheet, row, 3, value, NULL);
        }
        if (!Null()) {
            const int32_t value = (int32_t)Next();
            if (value != INT32_MIN) worksheet_write_number(sheet, row, 4, value, NULL);
        }
        if (!Null()) worksheet_write_number(sheet, row, 5, ((double)Next() - 2147483648.0) / 4096.0, NULL);
        if (!Null()) worksheet_write_number(sheet, row, 6, (double)(day - 693594), dateFormat);
        if (!Null()) worksheet_write_number(sheet, row, 7, (double)ms / 86400000.0, timeFormat);
        if (!Null()) worksheet_write_number(sheet, row, 8, (double)(day - 693594) + (double)ms / 86400000.0, stampFormat);
    }
    worksheet_autofilter(sheet, 0, 0, row, COLUMNS - 1);
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        fprintf(stderr, "bench_xlsx_floor: %s\n", lxw_strerror(error));
        return 1;
    }
    printf("%ld\n", records);
    return 0;
}
