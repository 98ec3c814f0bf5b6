// Every text the launch library shows, answers or logs: step titles and details, checks,
// warnings and errors.
#pragma once

#include "vnk/core/named_text.hpp"

namespace vnk::launch::texts {

using core::Text;

// ---- Packs, the game and the machine ----

inline constexpr Text<"bản {}"> mod_build;
// Lower case without a period, so it can sit inside a sentence, as in the "(tìm theo {})" of
// check_library_found and library_found.
inline constexpr char kLabelModManagerConfig[] = "cấu hình Mod Manager";
inline constexpr char kLabelSingleFolder[] = "thư mục kho duy nhất";
// The same labels in the launch log, without diacritics.
inline constexpr char kLogLabelModManagerConfig[] = "cau hinh Mod Manager";
inline constexpr char kLogLabelSingleFolder[] = "thu muc kho duy nhat";
inline constexpr char kElevationRefused[] = "Bạn đã bấm Không ở hộp hỏi quyền Admin (UAC), nên Live Editor không mở được.";
// A fragment without a closing period, so it can stand inside the parentheses of le_not_started or
// mm_not_started.
inline constexpr Text<"ShellExecuteW lỗi mã {}"> shell_execute_failed;
// Names both accepted layouts, with and without the Main folder. The slot takes the folder the
// search started from, not the missing file.
inline constexpr Text<"Không tìm thấy bản Mod (Main\\mm\\FIFA Mod Manager.exe hoặc mm\\FIFA Mod Manager.exe) từ \"{}\"."> pack_not_found;
inline constexpr char kNoWorkingFolder[] = "Không lấy được thư mục làm việc hiện tại";

// Errors answered as the system words them.
inline constexpr char kPathNotUtf8[] = "path contains invalid UTF-8 characters";
inline constexpr char kStreamNotUtf8[] = "stream did not contain valid UTF-8";
// A read that ended before its buffer was full.
inline constexpr char kUnexpectedEof[] = "failed to fill whole buffer";

// ---- Checks before the launch ----

inline constexpr char kCheckModManagerFound[] = "Đã tìm thấy FIFA Mod Manager.exe.";
inline constexpr Text<"Không tìm thấy \"{}\". Hãy giải nén lại đầy đủ bản Mod."> mod_manager_missing;
inline constexpr char kCheckLeFound[] = "Đã tìm thấy Live Editor (Launcher.exe).";
// A missing Live Editor is no reason to stop: the text promises that the launch goes on without
// it, so the launch steps have to keep that promise.
inline constexpr char kCheckLeMissing[] = "Không tìm thấy Live Editor (Launcher.exe — có thể bị phần mềm diệt virus xoá). Khi mở chế độ có Live Editor sẽ bỏ qua Live Editor.";
// Hard links exist only within one volume. With the pack and the mod store on different drives
// each mod has to be copied, which is where the doubled disk use comes from.
inline constexpr char kCheckOtherDrive[] = "Bản Mod nằm khác ổ đĩa với kho mod nên phải chép file (tốn gấp đôi dung lượng). Nên đặt bản Mod cùng ổ với game.";
inline constexpr char kCheckSameDrive[] = "Bản Mod nằm cùng ổ đĩa với kho mod (liên kết cứng, không tốn gấp đôi dung lượng).";
inline constexpr Text<"File đội hình sai mã kiểm tra CRC (game có thể báo damaged): {}."> check_squads_bad_crc;
inline constexpr Text<"Kiểm tra mã CRC {} file đội hình (Squads*) đều hợp lệ."> check_squads_good;
// The file comes first, then the reason it could not be read. The text also announces that the TU
// comparison is skipped.
inline constexpr Text<"Chưa đọc được thông tin phiên bản từ \"{}\" ({}); bỏ qua đối chiếu TU."> check_version_unread;
inline constexpr Text<"Phiên bản {}: FileVersion {} (ProductVersion {}). Bản Mod không ghi mã TU trong tên thư mục."> check_version_no_tu;
// The slots are numbered because FileVersion is printed twice from one argument. Format strings
// cannot mix numbered and plain slots, so all of them carry an index: {0} is the program, {1}
// FileVersion, {2} ProductVersion, {3} the pack's TU. With "1.0" as {1}, both places show 1.0.
inline constexpr Text<"Phiên bản {0}: FileVersion = {1}, ProductVersion = {2}. Bản Mod ghi TU \"{3}\" (EA giữ cố định FileVersion {1}, chỉ ghi nhận thông tin để đối chiếu)."> check_version_fixed_file_version;
inline constexpr Text<"Phiên bản {}: FileVersion = {}, ProductVersion = {}. Không trích xuất được số TU từ \"{}\" (chỉ thông tin)."> check_version_tu_unreadable;
// Takes three arguments, with the TU third. check_version_differs also prints ProductVersion,
// which moves the TU to fourth place there.
inline constexpr Text<"Phiên bản {} (FileVersion {}) khớp với mốc TU \"{}\" của bản Mod."> check_version_matches;
inline constexpr Text<"Phiên bản {} đọc được là FileVersion {} (ProductVersion {}), khác với mốc TU \"{}\" của bản Mod."> check_version_differs;
inline constexpr char kModManagerRunning[] = "FIFA Mod Manager đang mở. Hãy đóng cửa sổ Mod Manager cũ rồi thử lại.";
inline constexpr char kCheckModManagerNotRunning[] = "FIFA Mod Manager chưa chạy.";
inline constexpr Text<"Đã xác định kho mod \"{}\" (tìm theo {})."> check_library_found;
// Not finding the shared store is no failure: the mods go into the pack's own Mods folder for now,
// and moving them is left to Mod Manager.
inline constexpr char kCheckNoLibrary[] = "Chưa tìm thấy kho mod chung. Nếu mở, mod sẽ được nạp tạm vào thư mục Mods trong bản Mod để Mod Manager tự chuyển.";
// Worded as a warning and not a refusal: squad files may be locked, and new mods take effect only
// once the game has been closed.
inline constexpr Text<"Game {} đang chạy. File đội hình có thể bị khoá không chép được và mod mới sẽ chưa có hiệu lực tới khi tắt game."> check_game_running;
inline constexpr Text<"Game {} chưa chạy."> check_game_not_running;
inline constexpr Text<"Đã xác định thư mục game: \"{}\"."> check_game_folder;
// The quoted English is what Live Editor itself may show. It stays untranslated so that the user
// can recognise it on screen.
inline constexpr Text<"Không xác định được thư mục cài {} từ registry. Live Editor có thể báo \"Can't find game exe\"."> check_no_game_folder;

// ---- Launch steps ----

inline constexpr char kStepCopySquads[] = "Chép file đội hình (Squads)";
inline constexpr char kSquadsNone[] = "Bản Mod này không kèm file đội hình, bỏ qua bước chép Squads.";
inline constexpr char kSquadsNoAppData[] = "Không xác định được thư mục AppData (LOCALAPPDATA), bỏ qua bước chép Squads.";
// Arguments are the count, the names, then the folder. squads_copied takes the folder before the
// names, so the two argument lists are not interchangeable.
inline constexpr Text<"Dry-run: sẽ chép {} file đội hình ({}) vào \"{}\"."> squads_dry_run;
inline constexpr Text<"Không tạo được thư mục settings \"{}\" ({})."> squads_folder_not_created;
// Lists the likely causes instead of taking the system's error, so the file is its only argument.
inline constexpr Text<"Không chép được \"{}\" vào thư mục settings của game (game đang mở, file chỉ-đọc hoặc bị chặn)."> squad_not_copied;
// Copied files go in the first list and failed ones in the second. Both are plain lists, so a swap
// would still read well and report the opposite.
inline constexpr Text<"Đã chép: [{}]; không chép được: [{}]."> squads_partly_copied;
inline constexpr Text<"Đã chép đội hình vào \"{}\": {}."> squads_copied;
inline constexpr char kStepLaunchLe[] = "Mở Live Editor";
inline constexpr Text<"Không tìm thấy \"{}\" (có thể bị phần mềm diệt virus xoá). Bỏ qua Live Editor."> le_launcher_missing;
// The 2 seconds are written into the text, here and in le_started. A change to the wait has to be
// repeated in both.
inline constexpr Text<"Dry-run: sẽ mở \"{}\" tại thư mục \"{}\" và chờ 2 giây."> le_dry_run_start;
// Ends by saying Live Editor is skipped, so the launch is expected to go on. mm_not_started has no
// such ending.
inline constexpr Text<"Không mở được Live Editor ({}). Bỏ qua Live Editor."> le_not_started;
inline constexpr Text<"Đã mở Live Editor ({}) và chờ 2 giây."> le_started;
inline constexpr char kStepGuard[] = "Kiểm tra điều kiện mở";
inline constexpr char kModManagerReady[] = "FIFA Mod Manager chưa chạy và đã sẵn sàng.";
inline constexpr char kStepFindLibrary[] = "Tìm kho mod";
inline constexpr Text<"Kho mod: \"{}\" (tìm theo {})."> library_found;
inline constexpr Text<"Chưa tìm được kho mod chung, sẽ dùng \"{}\" để Mod Manager tự chuyển."> library_fallback;
inline constexpr char kStepInstallMods[] = "Nạp mod vào kho";
inline constexpr char kStepVerifyHashes[] = "Kiểm tra mã băm SHA-256 mod";
inline constexpr char kStepCheckProfile[] = "Kiểm tra profile Mod Manager";
inline constexpr char kStepConfigureLe[] = "Cấu hình Live Editor";
// Without Live Editor two steps have nothing to do, its configuration and its start. Each has its
// own text, this one and kLeLaunchSkipped, so neither step goes unexplained.
inline constexpr char kLeConfigSkipped[] = "Chế độ không dùng Live Editor, bỏ qua cấu hình Live Editor.";
inline constexpr char kLeLaunchSkipped[] = "Chế độ không dùng Live Editor, bỏ qua Launcher.exe.";
inline constexpr char kStepLaunchMm[] = "Mở FIFA Mod Manager";
inline constexpr Text<"Dry-run: sẽ mở \"{}\" tại thư mục \"{}\"."> mm_dry_run_start;
inline constexpr Text<"Không mở được FIFA Mod Manager ({})."> mm_not_started;
inline constexpr Text<"Đã mở FIFA Mod Manager ({})."> mm_started;

// ---- Mod library ----

inline constexpr char kSyncNoPackCode[] = "Không có ma_goi.txt, bỏ qua bước nạp mod.";
inline constexpr Text<"Không có file *.fifamod trong \"{}\", bỏ qua bước nạp mod."> sync_no_mod_files;
// No closing period: the cause comes last and ends the line in its own words. The other "...: {}"
// failures in this group do the same.
inline constexpr Text<"Không tạo được thư mục kho mod \"{}\": {}"> library_not_created;
inline constexpr Text<"Không xoá được khỏi kho mod: {}"> store_file_not_removed;
inline constexpr Text<"Không nạp được mod vào kho: {}"> mod_not_loaded;
inline constexpr Text<"Không ghi được da_mo_lan_dau.txt: {}"> opened_marker_not_written;
// The first slot is worded for kFirstOpenWord or kLaterOpenWord, then come the store, the removals
// and the loads: "Dry-run (lần đầu): kho \"D:\Mods\", sẽ xoá 3 file, sẽ nạp 12 file."
inline constexpr Text<"Dry-run ({}): kho \"{}\", sẽ xoá {} file, sẽ nạp {} file."> sync_dry_run_summary;
inline constexpr char kFirstOpenWord[] = "lần đầu";
inline constexpr char kLaterOpenWord[] = "lần sau";
inline constexpr Text<"Thư mục bản cũ sẽ xoá trong mod_cua_bo: {}"> sync_dry_run_old_folders;
// A heading without a slot, so the files to remove have to be listed after it. sync_dry_run_loads
// carries its count and list itself.
inline constexpr char kSyncDryRunRemovals[] = "File sẽ xoá khỏi kho:";
inline constexpr Text<"File mod sẽ nạp ({}): {}"> sync_dry_run_loads;
inline constexpr char kCopiedAcrossDrives[] = "chép khác ổ";
inline constexpr char kHardLinked[] = "liên kết cứng";
// The first slot touches the word before it, so a non-empty argument must bring its own leading
// space: " A" gives "kho mod A (xoá", an empty one "kho mod (xoá". The store's folder comes last
// here but first in sync_repaired.
inline constexpr Text<"Lần đầu mở bản Mod này: đã dọn kho mod{} (xoá {} file), nạp {} file mod của bản Mod vào \"{}\"."> sync_first_open_done;
inline constexpr Text<"Kho mod \"{}\": đã nạp lại {} file mod của bản Mod, thay {} file hỏng."> sync_repaired;
inline constexpr Text<"Kho mod \"{}\" đã đủ toàn bộ mod của bản Mod."> sync_nothing_to_do;
inline constexpr char kSyncCopyAdvice[] = "Bản Mod nằm khác ổ với kho mod nên phải chép mod (tốn gấp đôi dung lượng). Nên giải nén bản Mod vào cùng ổ với game.";

// nhat_ky_mo_bo.txt, without diacritics: time, first open, library, how it was found, stores
// cleaned, files removed and loaded.
inline constexpr Text<"{} | lan dau: {} | kho \"{}\" | tim theo: {} | da don:{} | xoa {} file, nap {} file\r\n"> sync_log_line;
// kLogYes and kLogNo suit the "lan dau: {}" slot of sync_log_line and, like the whole line, carry
// no diacritics.
inline constexpr char kLogYes[] = "co";
inline constexpr char kLogNo[] = "khong";
inline constexpr Text<"khong tim duoc, dung {}"> log_library_fallback;

// ---- Mod hashes ----

inline constexpr Text<"Lỗi đọc file khi kiểm tra mã băm \"{}\": {}"> hash_pack_read_failed;
inline constexpr Text<"Lỗi đọc file trong kho khi kiểm tra \"{}\": {}"> hash_store_read_failed;
// Repairing the pack has two stages, removing the broken copy and copying the good one back from
// the store. This text and the next tell which stage failed.
inline constexpr Text<"Không xoá được bản hỏng trong bản Mod \"{}\": {}"> hash_pack_copy_not_removed;
inline constexpr Text<"Không chép lại được bản tốt từ kho về bản Mod \"{}\": {}"> hash_pack_copy_not_restored;
inline constexpr Text<"Không xoá được bản hỏng trong kho \"{}\": {}"> hash_store_copy_not_removed;
// One slot holds the whole list, and the text supplies the dash for the first name only. Names
// therefore need joining with "\n  - ": a.fifamod and b.fifamod then land on two dashed lines. The
// second slot is the folder to unpack into.
inline constexpr Text<"Các file mod sau bị HỎNG (thường do tải chưa xong hoặc giải nén lỗi). Game sẽ không vào được:\n  - {}\nCách sửa: mở file RAR bằng WinRAR, bấm Test; lỗi thì tải lại RAR. Sau đó giải nén lại các file trên vào \"{}\" (chọn Overwrite), rồi mở lại."> hash_broken_mods;
inline constexpr Text<"Đã kiểm tra SHA-256 {} mod: đều hợp lệ."> hash_all_good;
// Starts with a space because it continues a sentence such as hash_all_good. The same holds for
// hash_store_copies_removed.
inline constexpr Text<" Đã khôi phục {} mod hỏng trong bản Mod từ kho mod: {}."> hash_pack_copies_restored;
// Store copies are only deleted at this point; the text leaves putting them back to a later load,
// whereas pack copies are restored at once.
inline constexpr Text<" Đã xoá {} bản hỏng trong kho để nạp lại: {}."> hash_store_copies_removed;
inline constexpr char kHashNoPackCode[] = "Không có ma_goi.txt, bỏ qua kiểm tra mã băm.";
inline constexpr char kHashNoModsFolder[] = "Không có thư mục mod_cua_bo cho mã gói hiện tại.";
inline constexpr Text<"Đã kiểm tra mã băm SHA-256 cho gói {} trước đó."> hash_checked_before;
inline constexpr char kHashDryRunNoTaggedMods[] = "Không có mod gắn mã [8 hex].fifamod để kiểm tra.";
// The size needs a floating-point argument already converted to GB, since ".2f" does not accept an
// integer: 1.5 prints as "1.50 GB".
inline constexpr Text<"Dry-run: sẽ kiểm tra SHA-256 cho {} mod ({:.2f} GB)."> hash_dry_run;
// Differs from kHashNoPackCode: there ma_goi.txt is absent, here the code itself is empty.
inline constexpr char kHashEmptyPackCode[] = "Mã gói trống, bỏ qua kiểm tra SHA-256.";
inline constexpr char kHashNoTaggedMods[] = "Không có file mod gắn mã [8 hex].fifamod để kiểm tra.";
inline constexpr Text<"Không ghi được dấu da_kiem_ma_bam.txt: {}"> hash_marker_not_written;
// For a check that could not be carried out, which does not block the launch. Mods actually found
// broken get hash_broken_mods, which says the game will not start with them.
inline constexpr Text<"Không kiểm tra được mã băm mod ({}). Mod vẫn mở bình thường."> hash_check_failed;

// ---- Mod Manager profile and Live Editor settings ----

inline constexpr char kProfileNoOriginal[] = "Không có profile_goc_cua_bo.json hoặc thư mục mod_cua_bo, bỏ qua kiểm tra profile.";
inline constexpr Text<"Profile của bản Mod vẫn còn đủ {} mod."> profile_complete;
inline constexpr char kProfileDryRunUnreadable[] = "Dry-run: không đọc được FIFA Mod Manager.json, sẽ khôi phục từ profile_goc_cua_bo.json.";
// Takes the number of missing mods, then their names, the same order as profile_restored_missing,
// so a dry run and a real run can share arguments.
inline constexpr Text<"Dry-run: profile của bản Mod bị thiếu {} mod ({}), sẽ khôi phục từ profile_goc_cua_bo.json."> profile_dry_run_missing;
inline constexpr Text<"Không khôi phục được profile của bản Mod ({}). Mod Manager có thể không áp dụng đủ mod của bản Mod."> profile_not_restored;
inline constexpr char kProfileRestoredUnreadable[] = "Không đọc được profile của bản Mod, đã khôi phục profile gốc từ profile_goc_cua_bo.json.";
inline constexpr Text<"Profile của bản Mod bị mất {} mod ({}), đã khôi phục danh sách mod gốc từ profile_goc_cua_bo.json."> profile_restored_missing;
inline constexpr Text<"Live Editor: không đọc được le_config.json ({}). Bỏ qua."> le_config_unreadable;
inline constexpr char kLeConfigAlreadyOff[] = "Live Editor: le_config.json đã tắt sẵn hộp cảnh báo lúc mở.";
// A value that is neither true nor false is left as it is, and the step is skipped instead of
// overwriting it.
inline constexpr char kLeConfigFlagNotBool[] = "Live Editor: show_disclaimer_msg trong le_config.json không phải true hay false, không tắt được hộp cảnh báo lúc mở. Bỏ qua.";
inline constexpr char kLeConfigNoLauncher[] = "Live Editor: le_config.json không có mục launcher, không tắt được hộp cảnh báo lúc mở. Bỏ qua.";
inline constexpr Text<"Dry-run: sẽ tắt hộp cảnh báo lúc mở Live Editor trong \"{}\"."> le_config_dry_run_turn_off;
inline constexpr Text<"Live Editor: không ghi được tuỳ chọn cảnh báo ({}). Bỏ qua."> le_config_not_written;
inline constexpr char kLeConfigTurnedOff[] = "Live Editor: đã tắt hộp cảnh báo lúc mở (le_config.json).";
// For a configuration that does not exist yet: it is created with the warning already off, while
// le_config_dry_run_turn_off is about changing an existing one.
inline constexpr Text<"Dry-run: sẽ tạo cấu hình Live Editor mặc định tại \"{}\" với show_disclaimer_msg = false."> le_config_dry_run_create;
inline constexpr Text<"Live Editor: không tạo được thư mục dữ liệu ({}). Bỏ qua."> le_data_folder_not_created;
inline constexpr Text<"Live Editor: không tạo được le_config.json ({}). Bỏ qua."> le_config_not_created;
inline constexpr char kLeConfigCreated[] = "Live Editor: đã tạo cấu hình, tắt hộp cảnh báo lúc mở.";

// ---- Version resources of programs ----

inline constexpr char kPeSeekResourceDirectory[] = "Không seek được tới resource directory";
// In this group, failed seeks and reads have no closing period, so a cause can be appended;
// findings about the file's structure are full sentences with one. Keep to this when adding texts.
inline constexpr char kPeReadResourceDirectory[] = "Không đọc được IMAGE_RESOURCE_DIRECTORY";
inline constexpr char kPeTooManyEntries[] = "Số mục trong resource directory quá lớn.";
inline constexpr char kPeReadResourceEntries[] = "Không đọc được các mục resource directory";
inline constexpr char kPeReadDosHeader[] = "Không đọc được DOS header PE";
inline constexpr char kPeNoMz[] = "Không phải file thực thi PE (thiếu MZ).";
inline constexpr char kPeSeekPeHeader[] = "Không seek được tới PE header";
inline constexpr char kPeReadCoffHeader[] = "Không đọc được PE/COFF header";
// The doubled backslashes make the user see \0\0 as characters. Single ones would put real NULs in
// the array, and reading it as a C string would stop after "PE".
inline constexpr char kPeNoSignature[] = "Không tìm thấy chữ ký PE\\0\\0.";
inline constexpr char kPeBadOptionalHeader[] = "PE optional header không hợp lệ.";
inline constexpr char kPeReadOptionalHeader[] = "Không đọc được Optional header";
// Pads the number to four upper-case hex digits, so 0x107 is shown as 0x0107. The argument has to
// be an integer.
inline constexpr Text<"Định dạng PE magic 0x{:04X} không được hỗ trợ."> pe_unsupported_magic;
// The optional header may hold fewer data directories than the format defines, so the resource
// entry itself can be absent. kPeNoResourceTable is for a file without the table.
inline constexpr char kPeNoResourceDirectoryEntry[] = "Optional header thiếu DataDirectory tài nguyên.";
inline constexpr char kPeNoResourceTable[] = "File PE không có bảng tài nguyên (.rsrc).";
inline constexpr char kPeNoResourceSection[] = "File PE không có resource section.";
inline constexpr char kPeReadSectionHeaders[] = "Không đọc được Section headers";
// An RVA is a position in the loaded image, not in the file, and is translated through the section
// headers. For a section at RVA 0x3000 stored at offset 0x1200, RVA 0x3010 is offset 0x1210.
inline constexpr char kPeResourceNotMapped[] = "Không ánh xạ được RVA .rsrc sang file offset.";
inline constexpr char kPeNoVersionResource[] = "Không tìm thấy RT_VERSION (16) trong .rsrc.";
// Resources form a tree of type, name and language. The first two levels must lead to another
// directory and the third to a data entry, hence separate texts for each level.
inline constexpr char kPeBadVersionLevel1[] = "Cấu trúc RT_VERSION cấp 1 không hợp lệ.";
inline constexpr char kPeEmptyVersionLevel2[] = "Thư mục RT_VERSION cấp 2 rỗng.";
inline constexpr char kPeBadVersionLevel2[] = "Cấu trúc RT_VERSION cấp 2 không hợp lệ.";
inline constexpr char kPeEmptyVersionLevel3[] = "Thư mục RT_VERSION cấp 3 rỗng.";
inline constexpr char kPeVersionLevel3NotLeaf[] = "Cấu trúc RT_VERSION cấp 3 không phải leaf.";
inline constexpr char kPeSeekDataEntry[] = "Không đọc được resource data entry";
inline constexpr char kPeReadDataEntry[] = "Không đọc được IMAGE_RESOURCE_DATA_ENTRY";
inline constexpr Text<"Kích thước VS_VERSION_INFO bất thường ({} bytes)."> pe_odd_version_size;
// The data entry holds an RVA too, so a second translation is needed after the one for the
// resource table, and it can fail by itself.
inline constexpr char kPeVersionNotMapped[] = "Không ánh xạ được RVA dữ liệu VS_VERSION_INFO.";
inline constexpr char kPeSeekVersionData[] = "Không seek được tới dữ liệu VS_VERSION_INFO";
inline constexpr char kPeReadVersionData[] = "Không đọc được dữ liệu VS_VERSION_INFO";
inline constexpr char kPeNoFixedInfo[] = "Không tìm thấy chữ ký VS_FIXEDFILEINFO (0xFEEF04BD).";
// The signature was found, but fewer bytes follow than the structure's 52, so its version fields
// cannot be relied on.
inline constexpr char kPeFixedInfoCut[] = "Khối VS_FIXEDFILEINFO bị cắt cụt.";
inline constexpr Text<"Không mở được \"{}\""> cannot_open;

// ---- Diagnostic report ----

inline constexpr Text<"Lỗi đóng file zip: {}"> zip_close_failed;
inline constexpr Text<"Lỗi ghi zip \"{}\""> zip_write_failed;
// The entry's name comes first, then the cause. zip_write_failed has no slot for a cause.
inline constexpr Text<"Lỗi tạo mục zip \"{}\": {}"> zip_entry_failed;
inline constexpr Text<"Không tạo được thư mục chứa báo cáo \"{}\""> report_folder_not_created;
inline constexpr Text<"Không ghi được file zip báo cáo \"{}\""> report_not_written;

}  // namespace vnk::launch::texts
