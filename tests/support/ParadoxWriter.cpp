#include "ParadoxWriter.h"

#include "engine/crypto/Crypto.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace dorvek::test {

namespace {

void PutLe16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void PutLe32(unsigned char* p, std::uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}
void PutBe(unsigned char* p, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

// Stored integers: big-endian, top bit inverted.
void PutFlipped(unsigned char* p, long long v, int bytes) {
    std::uint64_t u = static_cast<std::uint64_t>(v);
    u ^= std::uint64_t(1) << (bytes * 8 - 1);
    PutBe(p, u, bytes);
}

// Stored doubles: positive ones get the sign bit set, negative ones are inverted.
void PutDouble(unsigned char* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u >> 63) ? ~u : (u | 0x8000000000000000ull);
    PutBe(p, u, 8);
}

int FixedWidth(char type) {
    switch (type) {
    case 'D':
    case 'I':
    case '+':
    case 'T': return 4;
    case 'S': return 2;
    case 'N':
    case '$':
    case '@': return 8;
    case 'L': return 1;
    case '#': return 17;
    default: return 0;
    }
}

std::uint8_t TypeCode(char type) {
    switch (type) {
    case 'A': return 0x01;
    case 'D': return 0x02;
    case 'S': return 0x03;
    case 'I': return 0x04;
    case '$': return 0x05;
    case 'N': return 0x06;
    case 'L': return 0x09;
    case 'M': return 0x0C;
    case 'B': return 0x0D;
    case 'F': return 0x0E;
    case 'O': return 0x0F;
    case 'G': return 0x10;
    case 'T': return 0x14;
    case '@': return 0x15;
    case '+': return 0x16;
    case '#': return 0x17;
    case 'Y': return 0x18;
    default: throw std::invalid_argument(std::string("unknown field type ") + type);
    }
}

// BCD: byte 0 sign and scale, then 32 packed digits; negative values invert the digits.
void PutBcd(unsigned char* p, const std::string& text, int scale) {
    bool negative = !text.empty() && text[0] == '-';
    std::string digits = negative ? text.substr(1) : text;
    std::string integer = digits.substr(0, digits.find('.'));
    std::string fraction = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    fraction.resize(static_cast<std::size_t>(scale), '0');
    const int integerDigits = 32 - scale;
    if (static_cast<int>(integer.size()) > integerDigits) throw std::invalid_argument("BCD value too large");
    std::string all = std::string(static_cast<std::size_t>(integerDigits) - integer.size(), '0') + integer + fraction;
    p[0] = static_cast<unsigned char>((negative ? 0x40 : 0xC0) | scale);
    for (int i = 0; i < 16; ++i) {
        unsigned hi = static_cast<unsigned>(all[2 * i] - '0'), lo = static_cast<unsigned>(all[2 * i + 1] - '0');
        unsigned char b = static_cast<unsigned char>(hi << 4 | lo);
        p[1 + i] = negative ? static_cast<unsigned char>(~b) : b;
    }
}

} // namespace

std::int32_t ParadoxDay(int year, int month, int day) {
    // Days from 1970-01-01 (H. Hinnant's days_from_civil), then moved to 0001-01-01 = 1.
    long long y = year - (month <= 2);
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long unixDay = era * 146097 + doe - 719468;
    return static_cast<std::int32_t>(unixDay + 719163);
}

ParadoxWriter::ParadoxWriter(std::string path, Level level, int blockSizeKb, int codePage)
    : path_(std::move(path)), version_(static_cast<int>(level)), blockSize_(blockSizeKb * 1024),
      codePage_(codePage) {
    if (blockSizeKb < 1 || blockSizeKb > 32) throw std::invalid_argument("block size out of range");
    if (codePage >= 1250 && codePage <= 1258) {
        sortOrder_ = 0x11;
        sortOrderName_ = "ANSII850";
    } else {
        sortOrder_ = 0x00;
        sortOrderName_ = "ascii";
    }
}

ParadoxWriter::~ParadoxWriter() {
    if (file_) std::fclose(file_);
}

void ParadoxWriter::AddField(char type, int size, std::string name) {
    if (file_) throw std::logic_error("fields come before the records");
    Field f{type, size, 0, std::move(name)};
    TypeCode(type);
    int fixed = FixedWidth(type);
    f.width = fixed ? fixed : size;
    if (type != '#' && fixed) f.size = fixed;
    recordSize_ += f.width;
    fields_.push_back(std::move(f));
}

void ParadoxWriter::SetSortOrder(std::uint8_t id, std::string name) {
    sortOrder_ = id;
    sortOrderName_ = std::move(name);
}

void ParadoxWriter::SetEncryption(std::uint32_t keyWord, BlockEncryptor encrypt) {
    keyWord_ = keyWord;
    encrypt_ = std::move(encrypt);
}

void ParadoxWriter::SetPassword(const std::string& password) {
    const std::uint32_t key = crypto::PasswordChecksum(password);
    SetEncryption(key, [key](std::uint32_t number, unsigned char* bytes, std::size_t size) {
        crypto::EncryptDbBlock({bytes, size}, key, number);
    });
}

void ParadoxWriter::SetRecordsPerBlock(int count) { perBlock_ = count; }

void ParadoxWriter::SetPrimaryKeyFields(int count) {
    if (count < 0 || count > 0xFFFF) throw std::invalid_argument("key field count out of range");
    keyFields_ = count;
}

std::vector<unsigned char> ParadoxWriter::Header() const {
    const std::size_t n = fields_.size();
    const bool extended = version_ >= 5;
    std::vector<unsigned char> h(static_cast<std::size_t>(headerSize_), 0);
    PutLe16(&h[0x00], static_cast<unsigned>(recordSize_));
    PutLe16(&h[0x02], static_cast<unsigned>(headerSize_));
    h[0x04] = keyFields_ > 0 ? 0 : 2; // keyed or unkeyed table
    h[0x05] = static_cast<unsigned char>(blockSize_ / 1024);
    PutLe32(&h[0x06], static_cast<std::uint32_t>(records_));
    PutLe16(&h[0x0A], blocks_);
    PutLe16(&h[0x0C], blocks_);
    PutLe16(&h[0x0E], blocks_ ? 1 : 0);
    PutLe16(&h[0x10], blocks_);
    PutLe16(&h[0x21], static_cast<unsigned>(n));
    PutLe16(&h[0x23], static_cast<unsigned>(keyFields_));
    PutLe32(&h[0x25], extended ? 0xFF00FF00u : keyWord_);
    h[0x29] = sortOrder_;
    h[0x39] = static_cast<unsigned char>(version_);
    PutLe16(&h[0x3A], blocks_);
    PutLe16(&h[0x3E], 0x0F1F);
    std::size_t pos = 0x58;
    if (extended) {
        PutLe16(&h[0x56], 0x0020);
        PutLe16(&h[0x58], 0x0100u + static_cast<unsigned>(version_));
        PutLe16(&h[0x5A], 0x0100u + static_cast<unsigned>(version_));
        PutLe32(&h[0x5C], keyWord_);
        PutLe16(&h[0x64], static_cast<unsigned>(n + 1));
        PutLe16(&h[0x6A], static_cast<unsigned>(codePage_));
        h[0x6C] = 1;
        h[0x6D] = 1;
        pos = 0x78;
    }
    for (const Field& f : fields_) {
        h[pos++] = TypeCode(f.type);
        h[pos++] = static_cast<unsigned char>(f.size);
    }
    pos += 4 + 4 * n; // RAM pointers
    const char tableName[] = "TEST.DB";
    std::memcpy(&h[pos], tableName, sizeof tableName);
    pos += version_ == 12 ? 261 : 79;
    for (const Field& f : fields_) {
        std::memcpy(&h[pos], f.name.data(), f.name.size());
        pos += f.name.size() + 1;
    }
    if (!extended) return h; // 3.0: the header ends with the names
    for (std::size_t i = 0; i < n; ++i, pos += 2) PutLe16(&h[pos], static_cast<unsigned>(i + 1));
    std::memcpy(&h[pos], sortOrderName_.data(), sortOrderName_.size());
    pos += sortOrderName_.size() + 1;
    PutLe16(&h[0x51], static_cast<unsigned>(pos));
    return h;
}

// Fixes the header's size and creates the file: whole 2 KB units, as Paradox
// 4 and later write it; the exact length of the names for 3.0.
void ParadoxWriter::Create() {
    const bool extended = version_ >= 5;
    std::size_t names = 0;
    for (const Field& f : fields_) names += f.name.size() + 1;
    std::size_t need = (extended ? 0x78 : 0x58) + 6 * fields_.size() + 4 + (version_ == 12 ? 261 : 79) + names;
    if (extended) need = (need + 2 * fields_.size() + sortOrderName_.size() + 1 + 0x7FF) / 0x800 * 0x800;
    if (need > 0xFFFF) throw std::length_error("the header of " + path_ + " needs more than 65535 bytes");
    headerSize_ = static_cast<int>(need);
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) throw std::runtime_error("cannot create " + path_);
}

void ParadoxWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size)
        throw std::runtime_error("cannot write " + path_);
}

void ParadoxWriter::Encode(const Field& f, const Value& v, unsigned char* out) const {
    std::memset(out, 0, static_cast<std::size_t>(f.width));
    if (v.kind() == Value::Kind::Null) return;
    if (v.kind() == Value::Kind::Raw) {
        std::memcpy(out, v.text().data(), std::min<std::size_t>(v.text().size(), f.width));
        return;
    }
    switch (f.type) {
    case 'A':
    case 'Y': std::memcpy(out, v.text().data(), std::min<std::size_t>(v.text().size(), f.width)); break;
    case 'D':
    case 'I':
    case '+':
    case 'T': PutFlipped(out, v.integer(), 4); break;
    case 'S': PutFlipped(out, v.integer(), 2); break;
    case 'N':
    case '$':
    case '@': PutDouble(out, v.number()); break;
    case 'L': out[0] = v.integer() ? 0x81 : 0x80; break;
    case '#': PutBcd(out, v.text(), f.size); break;
    default: { // BLOB fields: the text in the leader, no .MB block
        std::size_t leader = static_cast<std::size_t>(f.width - 10);
        std::memcpy(out, v.text().data(), std::min(leader, v.text().size()));
        PutLe32(out + leader + 4, static_cast<std::uint32_t>(v.text().size()));
    }
    }
}

void ParadoxWriter::AddRecord(const std::vector<Value>& values) {
    if (finished_) throw std::logic_error("table already finished");
    if (values.size() != fields_.size()) throw std::invalid_argument("wrong number of values");
    if (!file_) {
        Create();
        perBlockLimit_ = (blockSize_ - 6) / recordSize_;
        if (perBlock_ > 0) perBlockLimit_ = std::min(perBlockLimit_, perBlock_);
        if (perBlockLimit_ < 1) throw std::invalid_argument("records do not fit in a block");
        block_.assign(static_cast<std::size_t>(blockSize_), 0);
    }
    if (inBlock_ == perBlockLimit_) FlushBlock(false);
    unsigned char* rec = block_.data() + 6 + static_cast<std::size_t>(inBlock_) * recordSize_;
    int offset = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        Encode(fields_[i], values[i], rec + offset);
        offset += fields_[i].width;
    }
    ++inBlock_;
    ++records_;
}

void ParadoxWriter::FlushBlock(bool last) {
    const std::uint32_t number = blocks_ + 1;
    // Block numbers are 16 bits in the file.
    if (number > 0xFFFF) throw std::length_error("more than 65535 blocks in " + path_ + ": use larger blocks");
    PutLe16(&block_[0], last ? 0 : number + 1);
    PutLe16(&block_[2], number - 1);
    PutLe16(&block_[4], static_cast<unsigned>((inBlock_ - 1) * recordSize_) & 0xFFFF);
    if (encrypt_) encrypt_(number, block_.data(), block_.size());
    WriteAt(static_cast<std::uint64_t>(headerSize_) + std::uint64_t(number - 1) * blockSize_, block_.data(),
            block_.size());
    blocks_ = number;
    inBlock_ = 0;
    std::fill(block_.begin(), block_.end(), 0);
}

void ParadoxWriter::Finish() {
    if (finished_) return;
    if (!file_) {
        Create(); // no records: the header alone
    } else if (inBlock_ > 0) {
        FlushBlock(true);
    }
    std::vector<unsigned char> header = Header();
    WriteAt(0, header.data(), header.size());
    if (std::fclose(file_) != 0) {
        file_ = nullptr;
        throw std::runtime_error("cannot write " + path_);
    }
    file_ = nullptr;
    finished_ = true;
}

} // namespace dorvek::test
