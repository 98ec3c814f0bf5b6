// Reading a career save file and a squad file from disk.
#include <algorithm>
#include <condition_variable>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "memory/buffer_pool.hpp"
#include "container/container.hpp"
#include "error_texts.hpp"
#include "container/file_reader.hpp"
#include "t3db/meta.hpp"
#include "vnk/core/text.hpp"
#include "vnk/core/workers.hpp"
#include "container/zstd.hpp"

namespace vnk::save {

namespace {

// The file is read in pieces of this size while its frame decodes; the first holds the header.
constexpr std::size_t kReadPiece = 1024 * 1024;

// The header fields of a career save file of at least SAVE_HEADER_LEN bytes.
void read_header_fields(CareerSave& save, ByteView file) {
  save.title = read_save_title(file);
  save.day = file[SAVE_DAY_AT];
  save.month = file[SAVE_MONTH_AT];
  save.year = 2000 + file[SAVE_YEAR_AT];
  save.date_valid = save.day >= 1 && save.day <= 31 && save.month >= 1 && save.month <= 12 && file[SAVE_YEAR_AT] <= 100;
}

// The payload frame as the file gives it: the rest of the first piece, then piece by piece
// into the same buffer.
class FileFrame : public FrameSource {
 public:
  FileFrame(FileReader& file, Bytes& buffer, std::size_t from) : file_(file), buffer_(buffer), from_(from) {}
  std::expected<ByteView, SaveError> next() override {
    if (from_ != kDone) return ByteView(buffer_).subspan(std::exchange(from_, kDone));
    buffer_.resize(buffer_.capacity());
    auto got = file_.read(buffer_.data(), buffer_.size());
    if (!got) return std::unexpected(got.error());
    return ByteView(buffer_).first(*got);
  }

 private:
  static constexpr std::size_t kDone = ~std::size_t{0};
  FileReader& file_;
  Bytes& buffer_;
  std::size_t from_;
};

using Databases = std::expected<std::vector<Database>, SaveError>;

// The databases of a payload scanned on a thread of their own while the payload decodes, each
// parsed as soon as its bytes are decoded.
class ScanWhileDecoding : public DecodeWatch {
 public:
  explicit ScanWhileDecoding(const TableMetaSet* metadata) : metadata_(metadata) {}

  void started(ByteView out) override {
    out_ = out;
    scan_ = core::on_worker([this] {
      return scan_databases(out_, metadata_, 2, [this](std::size_t n) { return wait_for(n); });
    });
  }
  void decoded(std::size_t done) override {
    const std::lock_guard hold(lock_);
    done_ = done;
    more_.notify_all();
  }
  void ended() override {
    {
      const std::lock_guard hold(lock_);
      ended_ = true;
      more_.notify_all();
    }
    if (scan_.valid()) scan_.wait();
  }

  // Drops the scan of a frame that did not decode.
  void discard() { scan_ = {}; }
  // The scan's result when `payload` is the buffer it scanned, decoded whole.
  std::optional<Databases> result_for(ByteView payload) {
    if (!scan_.valid() || payload.data() != out_.data() || payload.size() != out_.size()) return std::nullopt;
    return scan_.get();
  }

 private:
  std::size_t wait_for(std::size_t n) {
    std::unique_lock hold(lock_);
    more_.wait(hold, [&] { return done_ >= n || ended_; });
    return done_;
  }

  const TableMetaSet* metadata_;
  ByteView out_;
  core::Joined<Databases> scan_;
  std::mutex lock_;
  std::condition_variable more_;
  std::size_t done_ = 0;
  bool ended_ = false;
};

// The payload of a compressed save, decoded as the file is read. A frame that does not
// decode so is decoded again from the whole file, which gives its error the text that the
// whole frame at hand gives it (the same for one past the ceiling).
std::expected<Bytes, SaveError> compressed_payload(const std::filesystem::path& path, FileReader& file, Bytes& first,
                                                   ScanWhileDecoding& scan) {
  FileFrame frame(file, first, PAYLOAD_OFFSET);
  auto payload = decode_zstd_stream(frame, SAVE_PAYLOAD_CAPACITY, kZstdOutputCeiling, &scan);
  // A frame past the ceiling is refused alike either way: it is not decoded twice.
  if (payload || payload.error() == texts::zstd_ceiling_exceeded(kZstdOutputCeiling)) return payload;
  scan.discard();
  auto whole = read_file_bytes(path);
  if (!whole) return std::unexpected(whole.error());
  payload = whole->size() > PAYLOAD_OFFSET ? decode_zstd_all(ByteView(*whole).subspan(PAYLOAD_OFFSET), SAVE_PAYLOAD_CAPACITY)
                                           : std::unexpected(payload.error());
  keep_buffer(std::move(*whole));
  return payload;
}

// The payload of a save without a zstd frame at its place: the whole file when a database
// stands anywhere in it; else the zstd decoder's error about the bytes there.
std::expected<Bytes, SaveError> raw_payload(FileReader& file, Bytes& first) {
  if (auto ok = file.read_rest(first); !ok) return std::unexpected(ok.error());
  if (find_db_magic(first, 0)) return std::move(first);
  auto payload = decode_zstd_all(ByteView(first).subspan(PAYLOAD_OFFSET), SAVE_PAYLOAD_CAPACITY);
  keep_buffer(std::move(first));
  return payload;
}

// The first two databases of the payload: those scanned while it decoded, else scanned now.
std::expected<void, SaveError> read_databases(SaveData& data, core::GameEdition edition, ScanWhileDecoding& scan) {
  std::optional<Databases> scanned = scan.result_for(data.payload);
  Databases& dbs = scanned ? *scanned : scanned.emplace(scan_databases(data.payload, &select_metadata(edition), 2));
  if (!dbs) return std::unexpected(dbs.error());
  if (dbs->size() < 2) return std::unexpected(texts::too_few_databases());
  data.career_db = std::move((*dbs)[0]);
  data.squad_db = std::move((*dbs)[1]);
  return {};
}

// The first `n` bytes at `offset` of the file into `out`, which must hold them all.
std::expected<ByteView, SaveError> read_exactly(FileReader& file, std::uint64_t offset, std::size_t n, Bytes& out) {
  if (out.capacity() < n) {
    keep_buffer(std::move(out));
    out = take_buffer(n);
  }
  out.resize(n);
  auto got = file.read_at(offset, out.data(), n);
  if (!got) return std::unexpected(got.error());
  if (*got != n) return std::unexpected(texts::squad_header_truncated());
  return ByteView(out);
}

// The squad database's header and index, after the file's framing is checked.
std::expected<T3dbLayout, SaveError> squad_layout(FileReader& file, Bytes& scratch) {
  auto size = file.size();
  if (!size) return std::unexpected(size.error());
  if (*size < SQUAD_MIN_LEN) return std::unexpected(texts::squad_header_truncated());
  auto head = read_exactly(file, 0, SQUAD_MIN_LEN, scratch);
  if (!head) return std::unexpected(head.error());
  if (!starts_with_chunks(*head)) return std::unexpected(texts::squad_not_chunked());
  if (core::ByteReader(*head).u32_at(SQUAD_DB_OFFSET) != kT3dbMagic) return std::unexpected(texts::squad_magic_missing(SQUAD_DB_OFFSET));
  const std::uint64_t len = core::ByteReader(*head).u32_at(SQUAD_DB_OFFSET + kT3dbLengthAt);
  if (len < 24 || SQUAD_DB_OFFSET + len > *size) return std::unexpected(texts::squad_database_length_invalid(len, *size));
  const std::uint64_t index_end = std::min(t3db_head_length(head->subspan(SQUAD_DB_OFFSET)), len);
  auto index = read_exactly(file, SQUAD_DB_OFFSET, static_cast<std::size_t>(index_end), scratch);
  if (!index) return std::unexpected(index.error());
  return read_t3db_layout(*index, len);
}

}  // namespace

std::expected<Database, SaveError> read_squad_names_table(const std::filesystem::path& path, core::GameEdition edition) {
  auto file = FileReader::open(path);
  if (!file) return std::unexpected(file.error());
  Bytes scratch;
  auto layout = squad_layout(*file, scratch);
  if (!layout) {
    keep_buffer(std::move(scratch));
    return std::unexpected(layout.error());
  }
  const TableMetaSet& metadata = select_metadata(edition);
  const auto long_name = [&](const std::string& short_name) {
    const RawTableMeta* t = find_table_meta(metadata, short_name);
    return t ? std::string_view(t->name) : std::string_view(short_name);
  };
  // The kept table's bytes live as long as the database; the others share one buffer in turn.
  const std::shared_ptr<std::list<Bytes>> kept(new std::list<Bytes>, [](std::list<Bytes>* buffers) {
    for (Bytes& b : *buffers) keep_buffer(std::move(b));
    delete buffers;
  });
  auto db = parse_t3db_tables(
      *layout,
      [&](const T3dbLayout::Place& p) -> std::expected<ByteView, SaveError> {
        Bytes& into = long_name(p.short_name) == kEditedNamesTable ? kept->emplace_back() : scratch;
        return read_exactly(*file, SQUAD_DB_OFFSET + p.start, static_cast<std::size_t>(p.end - p.start), into);
      },
      &metadata, [](const Table& t) { return t.name == kEditedNamesTable; });
  keep_buffer(std::move(scratch));
  if (db) db->storage = kept;
  return db;
}

SaveData::~SaveData() { keep_buffer(std::move(payload)); }

std::expected<CareerSave, SaveError> read_career_save(const std::filesystem::path& path, core::GameEdition edition,
                                                      SaveKeeping keeping) {
  auto file = FileReader::open(path);
  if (!file) return std::unexpected(file.error());
  Bytes first = take_buffer(kReadPiece);
  auto got = file->read(first.data(), first.size());
  if (!got) {
    keep_buffer(std::move(first));
    return std::unexpected(got.error());
  }
  first.resize(*got);
  CareerSave save;
  save.edition = edition;
  auto data = std::make_shared<SaveData>();
  ScanWhileDecoding scan(&select_metadata(edition));
  auto payload = [&]() -> std::expected<Bytes, SaveError> {
    if (first.size() < SAVE_HEADER_LEN) return std::unexpected(texts::save_header_truncated());
    if (!starts_with_chunks(first)) return std::unexpected(texts::save_not_chunked());
    read_header_fields(save, first);
    const std::string header(as_text(ByteView(first).first(PAYLOAD_OFFSET)));
    if (core::ByteReader(first).u32_at(PAYLOAD_OFFSET) != ZSTD_MAGIC) return raw_payload(*file, first);
    auto decoded = compressed_payload(path, *file, first, scan);
    if (decoded) data->sections = find_save_sections(as_bytes(header), decoded->size());
    return decoded;
  }();
  keep_buffer(std::move(first));
  if (!payload) return std::unexpected(payload.error());
  data->payload = std::move(*payload);
  save.decompressed_len = data->payload.size();
  if (auto ok = read_databases(*data, edition, scan); !ok) return std::unexpected(ok.error());
  if (keeping == SaveKeeping::ForAnalysis) keep_read_bytes(*data, save.decompressed_len);
  save.data = std::move(data);
  return save;
}

std::expected<Database, SaveError> read_squad_file(const std::filesystem::path& path, core::GameEdition edition) {
  auto read = read_file_bytes(path);
  if (!read) return std::unexpected(read.error());
  // The database reads its cells from the file's bytes; their buffer is kept when it is let go.
  const std::shared_ptr<const Bytes> bytes(new Bytes(std::move(*read)), [](Bytes* b) {
    keep_buffer(std::move(*b));
    delete b;
  });
  const ByteView file(*bytes);
  if (file.size() < SQUAD_MIN_LEN) return std::unexpected(texts::squad_header_truncated());
  if (!starts_with_chunks(file)) return std::unexpected(texts::squad_not_chunked());
  if (core::ByteReader(file).u32_at(SQUAD_DB_OFFSET) != kT3dbMagic) return std::unexpected(texts::squad_magic_missing(SQUAD_DB_OFFSET));
  const std::uint64_t len = core::ByteReader(file).u32_at(SQUAD_DB_OFFSET + kT3dbLengthAt);
  if (len < 24 || SQUAD_DB_OFFSET + len > file.size()) {
    return std::unexpected(texts::squad_database_length_invalid(len, file.size()));
  }
  return parse_t3db_in(file.subspan(SQUAD_DB_OFFSET, len), bytes, &select_metadata(edition));
}

std::optional<std::string> career_identity(const std::filesystem::path& path) {
  auto file = FileReader::open(path);
  if (!file) return std::nullopt;
  std::uint8_t head[CAREER_IDENTITY_END];
  auto got = file->read(head, sizeof head);
  if (!got || *got != sizeof head || !starts_with_chunks(head)) return std::nullopt;
  const std::string_view field = as_text(ByteView(head).subspan(CAREER_NAME_AT, CAREER_NAME_LEN));
  const std::string_view name = field.substr(0, field.find('\0'));
  const std::uint32_t number = core::ByteReader(head).u32_at(CAREER_NUMBER_AT);
  if (name.empty() || !core::is_valid_utf8(name) || number == 0 || core::ByteReader(head).u32_at(CAREER_NUMBER_AGAIN_AT) != number)
    return std::nullopt;
  return std::to_string(number) + "|" + std::string(name);
}

bool squad_crc_holds(const std::filesystem::path& path) {
  auto read = read_file_bytes(path);
  if (!read) return false;
  const ByteView file(*read);
  bool holds = false;
  if (file.size() >= SQUAD_CRC_MIN_LEN && starts_with_chunks(file)) {
    const ByteView covered = file.subspan(SQUAD_CRC_FROM);
    const auto crc = crc32_z(crc32(0L, Z_NULL, 0), covered.data(), covered.size());
    holds = static_cast<std::uint32_t>(crc) == core::ByteReader(file).u32_at(SQUAD_CRC_AT);
  }
  keep_buffer(std::move(*read));
  return holds;
}

}  // namespace vnk::save
