#!/usr/bin/env python3
"""Reads a workbook back with openpyxl and prints what a test compares, one
item a line, fields split by tabs:

  sheet NAME
  freeze CELL            the top-left cell of the scrolling part
  filter RANGE           the autofilter's range
  width LETTER WIDTH     a column's width, cut to a whole number
  cell REF TYPE VALUE FORMAT [bold]
                         openpyxl's data type (s, n, b, d), the value's
                         Python repr and the number format

With --rows only: per sheet "sheet NAME", "rows N" (every row, counted by
walking them in read-only mode), the first two rows and the last one as
"row N VALUE VALUE ...".
"""

import sys

import openpyxl


def cells(path):
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        print("sheet\t" + sheet.title)
        print("freeze\t" + str(sheet.freeze_panes))
        print("filter\t" + str(sheet.auto_filter.ref))
        for letter, dimension in sorted(sheet.column_dimensions.items()):
            if dimension.width:
                print("width\t%s\t%d" % (letter, int(dimension.width)))
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                line = "cell\t%s\t%s\t%r\t%s" % (cell.coordinate, cell.data_type, cell.value, cell.number_format)
                if cell.font is not None and cell.font.b:
                    line += "\tbold"
                print(line)


def rows(path):
    book = openpyxl.load_workbook(path, read_only=True)
    for sheet in book.worksheets:
        print("sheet\t" + sheet.title)
        count = 0
        last = None
        for values in sheet.iter_rows(values_only=True):
            count += 1
            if count <= 2:
                print("row\t%d\t%s" % (count, "\t".join(repr(v) for v in values)))
            last = values
        print("rows\t%d" % count)
        if last is not None and count > 2:
            print("row\t%d\t%s" % (count, "\t".join(repr(v) for v in last)))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--rows":
        rows(sys.argv[2])
    elif len(sys.argv) == 2:
        cells(sys.argv[1])
    else:
        sys.exit("usage: xlsx_dump.py [--rows] WORKBOOK")


if __name__ == "__main__":
    main()
