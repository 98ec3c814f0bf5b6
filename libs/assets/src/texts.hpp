// Every text the asset library shows, answers or logs: the display texts of its errors and
// the wordings of the faults its readers find. The context words of format errors are the
// names of the structures read (BinaryToc, CasBundle, DbObject::List, ...) and stay beside
// their readers.
#pragma once

#include "vnk/core/named_text.hpp"

namespace vnk::assets::texts {

using core::Text;

// ---- Display texts of the errors ----

inline constexpr Text<"thư mục game không hợp lệ hoặc thiếu dữ liệu Frostbite: {}"> invalid_game_dir;
// The place searched comes first, the cause second; the short texts of the Oodle group below read
// as such causes.
inline constexpr Text<"không tìm thấy hoặc không nạp được oo2core_9_win64.dll tại {}: {}"> oodle_load_failed;
// The expected count comes first, then the value returned, as in "mong đợi 65536 byte, trả về 0".
inline constexpr Text<"giải nén Oodle thất bại (mong đợi {} byte, trả về {})"> oodle_decode_failed;
// The blank takes a finished detail text, such as those listed under block decoding.
inline constexpr Text<"giải nén khối Frostbite thất bại: {}"> block_failed;
// The context word goes in the brackets and the detail after the colon: "layout.toc" with
// kLayoutEmpty gives "(layout.toc): file rỗng sau header chữ ký".
inline constexpr Text<"lỗi phân tích dữ liệu Frostbite ({}): {}"> format_failed;
// Names both causes because the scan raises one error whether it finds no collectors or cannot
// locate a single manifest.
inline constexpr char kNoLegacyManifest[] = "không tìm thấy ChunkFileCollector hoặc manifest legacy trong catalog game";
inline constexpr Text<"lỗi giải mã DDS: {}"> dds_failed;
inline constexpr Text<"lỗi mã hoá PNG: {}"> png_failed;
inline constexpr Text<"lỗi đọc/ghi file: {}"> io_failed;
inline constexpr char kOodleUnsupported[] = "nền tảng không hỗ trợ nạp oo2core_9_win64.dll";

// ---- The game's Oodle library ----

inline constexpr char kOodleFileMissing[] = "file không tồn tại";
inline constexpr Text<"LoadLibraryW lỗi mã Windows {}"> oodle_not_loaded;
// Kept apart from the load failure above: here the library is present but lacks the function.
inline constexpr Text<"không tìm thấy hàm OodleLZ_Decompress (mã lỗi {})"> oodle_no_decompress;

// ---- Data files ----

inline constexpr char kUnexpectedEnd[] = "unexpected end of file";

// ---- Block decoding ----

inline constexpr char kZlibInitFailed[] = "zlib lỗi: không khởi tạo được bộ giải nén";
// Tells a stream that stops too early from one that is complete but has the wrong length, which
// zlib_wrong_size reports.
inline constexpr char kZlibStreamCut[] = "zlib lỗi: dòng zlib bị cắt cụt";
inline constexpr Text<"zlib lỗi: {}"> zlib_failed;
// Expected size first, actual size second; the zstd counterpart keeps the same order.
inline constexpr Text<"zlib sai kích thước: mong đợi {}, được {}"> zlib_wrong_size;
inline constexpr Text<"zstd init lỗi: {}"> zstd_init_failed;
// Shares the "zstd init" opening with its neighbours, which sets faults met before decoding apart
// from the "zstd decode" ones.
inline constexpr char kZstdFrameHeaderCut[] = "zstd init lỗi: header khung zstd bị cắt cụt";
inline constexpr char kZstdInitFailed[] = "zstd init lỗi: không khởi tạo được bộ giải nén";
inline constexpr Text<"zstd decode lỗi: {}"> zstd_decode_failed;
inline constexpr char kZstdFrameCut[] = "zstd decode lỗi: khung zstd bị cắt cụt";
inline constexpr Text<"zstd sai kích thước: mong đợi {}, được {}"> zstd_wrong_size;
// Pads to two hex digits after a literal 0x, so type 9 shows as 0x09.
inline constexpr Text<"kiểu nén khối Frostbite chưa hỗ trợ: 0x{:02x}"> unsupported_block_type;
inline constexpr Text<"thiếu header khối Frostbite tại offset {}"> block_header_missing;
// This text and the next name the header field at which the bytes ran out, so a cut header can be
// told from an absent one.
inline constexpr Text<"thiếu trường compression type tại offset {}"> block_type_missing;
inline constexpr Text<"thiếu trường comp_size tại offset {}"> block_size_missing;
// The size comes first, then the offset; swapped arguments would still format without complaint.
inline constexpr Text<"kích thước giải nén khối không hợp lệ: {} tại offset {}"> bad_decompressed_size;
// Four hex digits, so 0x70 shows as 0x0070.
inline constexpr Text<"cờ khối nén không hợp lệ: ct=0x{:04x} tại offset {}"> bad_block_flags;
// Concerns the size asked for, whereas kDecodedTooLarge below concerns the output itself.
inline constexpr Text<"kích thước mong đợi vượt giới hạn an toàn: {}"> expected_size_too_large;
// The end the block would reach comes first, then the buffer length, as in "120 > 100".
inline constexpr Text<"khối nén vượt cuối buffer: {} > {}"> block_past_end;
inline constexpr char kDecodedTooLarge[] = "dữ liệu giải nén vượt giới hạn an toàn";
// Concerns the whole output rather than one block; read_asset_entry and read_manifests give
// decode_blocks such an expected length.
inline constexpr Text<"sai độ dài sau giải nén: mong đợi {}, thực tế {}"> decoded_length_wrong;

// ---- Asset reading ----

// The context word of a fault in the asset index.
inline constexpr char kIndexContext[] = "mục lục";
// Used with kIndexContext when an entry's id is not below the number of cas paths.
inline constexpr char kCasPathIdOutside[] = "cas_path_id ngoài bảng";
// The blank is the relative path from the index, since there is no full path to show when neither
// root has the file.
inline constexpr Text<"không thấy file {}"> data_file_missing;
inline constexpr Text<"kích thước file legacy quá lớn: {}"> legacy_file_too_large;
// The end shown is the effective one: a range_end of 0 has already been replaced by the chunk
// size, which is the third blank.
inline constexpr Text<"khoảng khối nén không hợp lệ: {}..{} trong chunk {}"> bad_block_range;
// The second number is the block boundary where the header walk stopped, which lies past
// range_start.
inline constexpr Text<"range_start {} không khớp ranh giới khối (dừng ở {})"> range_start_off_block;
// Both numbers count decoded bytes, not positions in the archive.
inline constexpr Text<"logical_offset {} nhỏ hơn mốc khối {}"> logical_offset_before_blocks;
// What was short, the range asked for and the bytes there are.
inline constexpr Text<"{}: cần {}..{}, có {}"> too_few_bytes;
// Fills the first blank of too_few_bytes when decoding began at the start of the chunk.
inline constexpr char kShortAfterDecoding[] = "không đủ byte sau giải nén đóng gói";
// The same for a range that begins later in the chunk; the numbers shown with it count from the
// first decoded block, after the skipped output was subtracted.
inline constexpr char kShortPacked[] = "không đủ byte đóng gói";

// ---- Tocs, bundles and catalogs ----

inline constexpr Text<"file quá ngắn ({} byte)"> toc_too_short;
// The # makes the formatter write 0x itself, so 64 shows as 0x40; a literal 0x in front would
// double it.
inline constexpr Text<"magic/header size không phải 0x3c: {:#x}"> bad_toc_header_size;
inline constexpr char kChunkGuidTablePastEnd[] = "bảng GUID chunk vượt cuối file";
// From here to kCasSizeMissing each field has its own text, so the message tells how far the
// reader got.
inline constexpr char kChunkIndexMissing[] = "thiếu trường chỉ số chunk";
inline constexpr char kIsPatchMissing[] = "thiếu is_patch";
inline constexpr char kCatalogIdMissing[] = "thiếu catalog_id";
inline constexpr char kCasNumMissing[] = "thiếu cas_num";
inline constexpr char kOffsetMissing[] = "thiếu offset";
inline constexpr char kCasSizeMissing[] = "thiếu cas_size";
inline constexpr char kHuffmanNodesPastEnd[] = "bảng nút Huffman vượt cuối file";
inline constexpr char kHuffmanBitsPastEnd[] = "dữ liệu bit Huffman vượt cuối file";
// Separate from kBundlePastEnd: when the size itself overflows there is no meaningful end to
// compare with the file.
inline constexpr char kBundleSizeOverflow[] = "tràn kích thước CasBundle";
inline constexpr char kBundlePastEnd[] = "CasBundle vượt cuối file";
inline constexpr Text<"header quá ngắn: {} byte"> bundle_header_too_short;
inline constexpr char kFlagTablePastEnd[] = "bảng cờ vượt cuối CasBundle";
inline constexpr char kFirstItemWithoutCasFile[] = "mục đầu tiên không có thông tin file cas";
inline constexpr char kItemOffsetMissing[] = "thiếu offset mục";
inline constexpr char kItemSizeMissing[] = "thiếu size mục";
// The number is part of the wording, not a blank, so it does not follow a change in the reader.
inline constexpr char kBinarySbUnrecognised[] = "không nhận diện được header BinarySb (0x9d798ed6)";
inline constexpr char kBinarySbTooShort[] = "header BinarySb ngắn hơn 32 byte";
// Raised when nothing is left once skip_signed_header has taken the header off.
inline constexpr char kLayoutEmpty[] = "file rỗng sau header chữ ký";
// Also covers an installChunks field that is present but is not a list.
inline constexpr char kLayoutWithoutChunks[] = "thiếu trường installManifest.installChunks";
// The width of 10 includes the 0x, leaving eight hex digits: 5 shows as 0x00000005.
inline constexpr Text<"không tìm thấy catalog persistentIndex {:#010x}"> catalog_not_found;
// Raised while chunks are read by location; data_file_missing reports the same lack for an indexed
// entry.
inline constexpr Text<"không tìm thấy file cas: {}"> cas_file_not_found;

// ---- The chunk collector ----

inline constexpr char kFixupCount1Missing[] = "thiếu n1";
inline constexpr char kFixupCount2Missing[] = "thiếu n2";
inline constexpr char kFixupCount3Missing[] = "thiếu n3";
inline constexpr char kFirstInstanceOffsetMissing[] = "thiếu offset instance 0";
// The blank of the texts below is the collector's name.
inline constexpr Text<"{}: không có instance nào"> no_instances;
inline constexpr Text<"{}: sai magic RIFF/EBX"> bad_riff_magic;
// The tag is spelled out in this text and the next, so the only blank left is the collector's
// name.
inline constexpr Text<"{}: thiếu chunk EBXD"> ebxd_missing;
inline constexpr Text<"{}: thiếu chunk EFIX"> efix_missing;
inline constexpr Text<"{}: EBXD quá ngắn cho Manifest.ChunkId"> ebxd_too_short;
inline constexpr Text<"{}: thiếu FixupSize"> fixup_size_missing;
inline constexpr Text<"{}: thiếu DataSize"> data_size_missing;

// ---- The DbObject encoding ----

// The blank of the size and length texts: what is being read.
inline constexpr char kWhatObject[] = "object";
inline constexpr char kWhatList[] = "list";
inline constexpr char kWhatString[] = "chuỗi";
inline constexpr char kWhatByteArray[] = "bytearray";
inline constexpr Text<"thiếu kích thước {}"> size_missing;
inline constexpr Text<"tràn kích thước {}"> size_overflow;
// What was read, the end it would reach and the length there is: "list vượt cuối file (120 >
// 100)".
inline constexpr Text<"{} vượt cuối file ({} > {})"> container_past_end;
inline constexpr Text<"thiếu độ dài {}"> length_missing;
inline constexpr Text<"tràn độ dài {}"> length_overflow;
// Takes only the name of the value, unlike container_past_end, which also needs two numbers.
inline constexpr Text<"{} vượt cuối file"> payload_past_end;
inline constexpr char kFieldNameUnread[] = "lỗi đọc tên trường";
inline constexpr char kListItemNameUnread[] = "lỗi đọc tên phần tử list";
inline constexpr char kNestedTooDeep[] = "lồng nhau vượt quá độ sâu cho phép";
// Measures the number of values against the length of the data, a separate limit from the nesting
// depth above.
inline constexpr char kTooManyValues[] = "số giá trị vượt quá độ dài dữ liệu";
inline constexpr char kBoolMissing[] = "thiếu byte bool";
inline constexpr char kInt32Missing[] = "thiếu 4 byte i32";
// Names a width instead of a type, so it suits any value of eight bytes; the next text does the
// same for four.
inline constexpr char kEightBytesMissing[] = "thiếu 8 byte";
inline constexpr char kFourBytesMissing[] = "thiếu 4 byte";
inline constexpr char kGuidMissing[] = "thiếu 16 byte guid";
inline constexpr char kSha1Missing[] = "thiếu 20 byte sha1";
// The type comes first and in decimal, then the offset.
inline constexpr Text<"kiểu DbObject không rõ: {} tại offset {}"> unknown_value_type;

// ---- DDS images and PNG ----

inline constexpr Text<"DXGI format {} chưa hỗ trợ"> dxgi_unsupported;
inline constexpr Text<"FourCC {} chưa hỗ trợ"> fourcc_unsupported;
inline constexpr char kDdsSignatureMissing[] = "thiếu chữ ký DDS";
inline constexpr char kDdsHeaderShort[] = "header ngắn";
// The two blanks are joined by an x, so 0 and 64 show as 0x64, which is not a hex number.
inline constexpr Text<"kích thước lạ {}x{}"> odd_image_size;
inline constexpr Text<"DDS không nén {} bit chưa hỗ trợ"> uncompressed_bits_unsupported;
inline constexpr char kImageDataMissing[] = "thiếu dữ liệu ảnh";
// Some image data is there but too little, as opposed to none in kImageDataMissing; compressed
// images have their own text.
inline constexpr char kImageDataShort[] = "dữ liệu ảnh ngắn";
inline constexpr char kCompressedImageDataShort[] = "dữ liệu ảnh nén ngắn";
inline constexpr char kPngSizeMismatch[] = "kích thước ảnh không khớp dữ liệu điểm ảnh";
// libpng's failures: its own message, or these when it gave none or could not start.
inline constexpr char kPngNoMessage[] = "libpng";
// The name of the libpng function stands in for a message, as a failed create call returns only
// null.
inline constexpr char kPngWriteStructFailed[] = "png_create_write_struct";
// The info structure is created from the write structure, so this failure can arise only after the
// call named above succeeded.
inline constexpr char kPngInfoStructFailed[] = "png_create_info_struct";

}  // namespace vnk::assets::texts
