#include "Table.h"

#include "EngineApi.h"
#include "Exceptions.h"
#include "FieldTypes.h"
#include "ParadoxFormat.h"
#include "TableParts.h"
#include "crypto/Crypto.h"
#include "crypto/PasswordCheck.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <unordered_set>

namespace dorvek {

TTable::TTable() = default;
TTable::~TTable() = default;

void TTable::Open() {
    if (Active()) return;
    std::string path = DatabaseName;
    if (!path.empty() && path.back() != '/') path += '/';
    path += TableName;
    if (TableName.empty()) throw EDatabaseError("No table name given");
    OpenWith(std::make_unique<TFileSource>(path), path,
             [&path](std::uint32_t key) { return std::make_unique<TLazyBlobFile>(path, key); });
    path_ = path;
}

void TTable::OpenPart(const TTable& parent, const TTablePart& part, const TBlobClaims* taken) {
    DatabaseName = parent.DatabaseName;
    TableName = parent.TableName;
    Options = parent.Options;
    // The password was checked when the whole table opened, and its text looked at.
    Options.Passwords.reset();
    Options.PasswordPrompt.reset();
    Options.DetectCodePage = false;
    const TParadoxReader* whole = parent.Reader();
    partCodePage_ = whole && whole->CodePageSource() == TCodePageSource::Detection ? whole->CodePage() : 0;
    part_ = &part;
    isPart_ = true;
    recordBase_ = static_cast<int>(std::min<std::uint64_t>(part.FirstRecord - 1, INT_MAX));
    try {
        const std::string path = parent.path_;
        OpenWith(std::make_unique<TFileSource>(path), path, [&path, taken](std::uint32_t key) {
            auto file = std::make_unique<TLazyBlobFile>(path, key);
            if (taken) file->TakeClaims(*taken);
            return file;
        });
        path_ = path;
    } catch (...) {
        part_ = nullptr;
        throw;
    }
    part_ = nullptr;
}

std::unique_ptr<TTableParts> TTable::SplitIntoParts(std::size_t maxPartBytes, std::size_t minParts) {
    return TTableParts::Split(*this, maxPartBytes, minParts);
}

void TTable::EndWalkInParts(std::uint64_t records, const TConversionCounts& partCounts) {
    partsCounts_ = partCounts;
    context_.Record = nullptr;
    eof_ = true;
    CheckCount(records);
}

void TTable::Open(std::unique_ptr<TByteSource> source, const std::string& name,
                  std::unique_ptr<TByteSource> blobFile) {
    // The opener runs at most once: the lazy file keeps what it opened, or that it found none.
    auto bytes = std::make_shared<std::unique_ptr<TByteSource>>(std::move(blobFile));
    OpenWith(std::move(source), name, [&name, bytes](std::uint32_t key) {
        return std::make_unique<TLazyBlobFile>([bytes] { return std::move(*bytes); }, ExpectedBlobFileName(name),
                                               key);
    });
}

void TTable::OpenWith(std::unique_ptr<TByteSource> source, const std::string& name,
                      const TBlobFileMaker& blobFile) {
    if (Active()) return;
    countWarning_.clear();
    detection_.reset();
    closedCounts_ = {};
    partsCounts_ = {};
    path_.clear();
    salvage_ = TSalvageReport{};
    const TCodePageOptions codePages = WithLocaleDefaults(Options);
    auto reader = std::make_unique<TParadoxReader>(std::move(source), name, codePages, Options.Damage);
    if (part_) reader->WalkOnly(part_->Blocks, part_->Before, part_->FirstRecord);
    if (const std::uint32_t key = reader->KeyWord(); key && !part_) {
        // The stored key alone would decrypt the blocks; the password check is the protection.
        CheckTablePassword(key, Options.Passwords ? *Options.Passwords : SessionPasswords(),
                           Options.PasswordPrompt ? *Options.PasswordPrompt : SessionPasswordPrompt(), name,
                           reader->CodePage(), codePages.LocaleAnsiCodePage);
    }
    if (const std::uint32_t key = reader->KeyWord())
        reader->SetBlockTransform([key](std::uint32_t number, unsigned char* bytes, std::size_t size) {
            crypto::DecryptDbBlock({bytes, size}, key, number);
        });
    // An encrypted table's .MB is encrypted under the same key word.
    std::unique_ptr<TLazyBlobFile> blobs = blobFile(reader->KeyWord());
    // The text is looked at before the names are made in the code page it
    // gives; a part reads it in what the whole table's look found.
    if (part_) {
        if (partCodePage_ != 0) reader->UseCodePage(partCodePage_, TCodePageSource::Detection);
    } else if (codePages.SourceCodePage == kCodePageAuto || codePages.DetectCodePage) {
        detection_ = DetectTableCodePage(*reader, blobs.get(), codePages.SourceCodePage == kCodePageAuto);
    }
    if (codePages.TargetCharset.empty()) {
        ansiCodePage_ = codePages.TargetCodePage;
        converter_ = std::make_unique<TCodePageConverter>(reader->CodePage(), ansiCodePage_);
    } else {
        ansiCodePage_ = CodePageOfCharset(codePages.TargetCharset);
        converter_ = std::make_unique<TCodePageConverter>(reader->CodePage(), codePages.TargetCharset);
    }
    context_.Converter = converter_.get();
    if (Options.Damage == TDamage::Salvage)
        context_.ValueLost = [this](const TTableField& field, const std::string& what) {
            reader_->SalvageReport().AddValueLoss(reader_->RecordNumber(), field.FieldName(), what);
        };
    // Names are compared by the letters of the code page they are in; ASCII's alone when it is not ours.
    folding_ = TCaseFolding::For(ansiCodePage_);
    reader_ = std::move(reader);
    blobFile_ = std::move(blobs);
    context_.Reader = reader_.get();
    context_.Blobs = blobFile_.get();
    // A header count beyond any int is damage: the blocks tell how many records there are.
    countedRecords_ = -1;
    if (reader_->HeaderRecordCount() > static_cast<std::uint32_t>(INT_MAX))
        countedRecords_ = static_cast<int>(std::min<std::uint64_t>(reader_->CountChainRecords(), INT_MAX));
    const TParadoxReader& r = *reader_;
    facts_ = {r.Version(),      r.FileType() == 0,        r.BlockSize(), r.HeaderRecordCount(), r.PrimaryKeyFields(),
              r.CodePage(),     r.CodePageSource(),       r.SortOrderName(), r.KeyWord() != 0};
    missingIsDamage_ = Options.MissingRecordsAreDamage && Options.Damage != TDamage::Salvage;
    try {
        MakeFields();
        // The names are the whole table's to count: a part counts its values.
        if (part_) converter_->ResetCounts();
        opening_ = true;
        First();
        opening_ = false;
    } catch (...) {
        opening_ = false;
        Close();
        throw;
    }
}

void TTable::MakeFields() {
    // A name already made gets "_" and the smallest number whose name is still
    // free. Names are kept folded as FindField compares them ("_" and digits
    // fold to themselves), and each name remembers the last number it took:
    // names are never given back, so every number up to it stays taken.
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> lastSuffix;
    const std::vector<TParadoxField>& columns = reader_->Fields();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TParadoxField& column = columns[i];
        // The reader has checked every code; a text column of length 0 holds nothing to show.
        const TFieldTypeInfo& type = *FindFieldType(column.code);
        if (column.width == 0) continue;
        std::string name = converter_->Convert(column.name);
        std::string folded = folding_->Folded(name);
        if (!taken.insert(folded).second) {
            int& n = lastSuffix[folded];
            std::string candidate;
            do candidate = folded + "_" + std::to_string(++n);
            while (!taken.insert(std::move(candidate)).second);
            name += "_" + std::to_string(n);
        }
        fields_.push_back(type.Make(context_, column, std::move(name), type.DataType));
        const bool bcd = type.SizeRule == TSizeRule::Scale;
        fields_.back()->SetFacts({type.Letter, type.Name, column.size, bcd ? paradox::kBcdDigits : 0, bcd ? column.size : 0,
                                  i < static_cast<std::size_t>(reader_->PrimaryKeyFields())});
    }
}

void TTable::Close() {
    if (converter_) closedCounts_ = Sum(converter_->Counts(), partsCounts_);
    if (reader_) salvage_ = reader_->SalvageReport();
    fields_.clear();
    reader_.reset();
    blobFile_.reset();
    context_ = TFieldContext{};
    converter_.reset();
    folding_.reset();
    eof_ = true;
    recNo_ = 0;
}

void TTable::First() {
    if (!reader_) throw EDatabaseError("Table '" + DatabaseName + TableName + "' is not open");
    context_.Record = nullptr;
    recNo_ = 0;
    eof_ = true;
    if (blobFile_) blobFile_->NewWalk();
    if (reader_->First()) {
        context_.Record = reader_->Record();
        recNo_ = recordBase_ + 1;
        eof_ = false;
    } else {
        CheckCount(reader_->RecordNumber());
    }
}

void TTable::Next() {
    if (!reader_) throw EDatabaseError("Table '" + DatabaseName + TableName + "' is not open");
    if (eof_) return;
    bool moved = false;
    try {
        moved = reader_->Next();
    } catch (const EDatabaseError& e) {
        context_.Record = reader_->Record();
        eof_ = true;
        const std::string message =
            std::string(e.what()) + " (while moving to record " + std::to_string(recNo_ + 1) + ")";
        if (const auto* damage = dynamic_cast<const EDamagedTable*>(&e))
            throw EDamagedTable(message, damage->Block, damage->Record, damage->What);
        throw EDatabaseError(message);
    }
    context_.Record = reader_->Record();
    if (moved) {
        if (recNo_ < INT_MAX) ++recNo_;
    } else {
        eof_ = true;
        CheckCount(reader_->RecordNumber());
    }
}

void TTable::CheckCount(std::uint64_t found) {
    // A part holds some of the records: the whole table counts them.
    if (isPart_) return;
    const std::uint64_t counted = reader_->HeaderRecordCount();
    if (found == counted) return;
    const std::string what =
        "the header counts " + std::to_string(counted) + " records, but its blocks hold " + std::to_string(found);
    const std::string message = "Table '" + reader_->FileName() + "': " + what;
    countWarning_ = message;
    if (found < counted && missingIsDamage_ && !opening_)
        throw EDamagedTable(message, reader_->BlockNumber(), found + 1, what);
}

int TTable::RecordCount() const {
    if (!reader_) return -1;
    if (countedRecords_ >= 0) return countedRecords_;
    return static_cast<int>(reader_->HeaderRecordCount());
}

[[noreturn]] [[gnu::cold]] static void FailFieldIndex(int index, int count) {
    throw EDatabaseError("Field index " + std::to_string(index) + " out of range (" + std::to_string(count) +
                         " fields)");
}

TField* TTable::Fields(int index) const {
    if (static_cast<unsigned>(index) >= fields_.size()) FailFieldIndex(index, FieldCount());
    return fields_[static_cast<std::size_t>(index)].get();
}

TField* TTable::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (folding_ ? folding_->Equal(f->FieldName(), name) : f->FieldName() == name) return f.get();
    return nullptr;
}

} // namespace dorvek
