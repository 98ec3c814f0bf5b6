// The default le_config.json of each edition, with LF line ends.
#pragma once

#include <string_view>

namespace vnk::launch::detail {

inline constexpr std::string_view kLeConfigFc26 = R"le_config({
    "directories": {
        "filters_storage": "",
        "import_miniface": "",
        "legacyfile_export": "",
        "legacyfile_import": "",
        "legacyfolder_export": ""
    },
    "hotkeys": {
        "show_ui_keys": {
            "enabled": true,
            "keys_combination": [
                120
            ]
        }
    },
    "launcher": {
        "auto_inject": true,
        "close_after_injection": true,
        "dlls": [
            "FCLiveEditor.DLL"
        ],
        "game_proc_name": "FC26.exe",
        "injection_delay": 100,
        "no_mods": false,
        "params": "",
        "show_disclaimer_msg": false
    },
    "logger": {
        "log_career_mode_fcei": false,
        "log_career_mode_text_bed_io": false,
        "log_events": false,
        "log_level": 1,
        "log_load_legacy_file": false,
        "log_localize": false,
        "log_try_find_legacy_file": false
    },
    "message_boxes": {
        "dont_show_messageboxes": []
    },
    "other": {
        "auto_reload_images": true,
        "first_run": false,
        "show_del_player_warning": true,
        "show_del_row_warning": true,
        "show_player_potential": true
    },
    "overlay": {
        "show_overlay_at_startup": true
    },
    "ui": {
        "scale": 0
    }
}
)le_config";

// The literal ends only at the closing parenthesis followed by le_config and a quote, so quotes
// inside the JSON need no escaping. The brace directly after the opening delimiter avoids a blank
// first line, and the last brace is followed by one line end. Ten of the eleven hotkey entries
// have an empty keys_combination; only "Toggle UI" is bound, to 120, the same number the other
// document uses. Each uid is distinct, and some, such as 4288555010, exceed 2147483647, so they
// fit an unsigned 32-bit integer but not a signed one. Keep them unique when adding an entry.
inline constexpr std::string_view kLeConfigFc27 = R"le_config({
    "directories": {
        "filters_storage": "",
        "import_miniface": "",
        "legacyfile_export": "",
        "legacyfile_import": "",
        "legacyfolder_export": ""
    },
    "hotkeys": {
        "hotkeys": [
            {"description": "Set Speedhack Gameplay Speed", "fv": 1.0, "keys_combination": [], "name": "Gameplay Speed 1", "sv": "", "uid": 2177877179, "val_type": 2},
            {"description": "Set Speedhack Gameplay Speed", "fv": 1.0, "keys_combination": [], "name": "Gameplay Speed 2", "sv": "", "uid": 2177877180, "val_type": 2},
            {"description": "Set Speedhack Gameplay Speed", "fv": 1.0, "keys_combination": [], "name": "Gameplay Speed 3", "sv": "", "uid": 2177877181, "val_type": 2},
            {"description": "Increase Speedhack Speed During Gameplay", "fv": 1.0, "keys_combination": [], "name": "Gameplay Speed +", "sv": "", "uid": 1114006580, "val_type": 2},
            {"description": "Decrease Speedhack Speed During Gameplay", "fv": 1.0, "keys_combination": [], "name": "Gameplay Speed -", "sv": "", "uid": 2640523782, "val_type": 2},
            {"description": "Set Speedhack Menu Speed", "fv": 1.0, "keys_combination": [], "name": "Menu Speed 1", "sv": "", "uid": 4288555008, "val_type": 2},
            {"description": "Set Speedhack Menu Speed", "fv": 1.0, "keys_combination": [], "name": "Menu Speed 2", "sv": "", "uid": 4288555009, "val_type": 2},
            {"description": "Set Speedhack Menu Speed", "fv": 1.0, "keys_combination": [], "name": "Menu Speed 3", "sv": "", "uid": 4288555010, "val_type": 2},
            {"description": "Increase Speedhack Speed In Menu", "fv": 1.0, "keys_combination": [], "name": "Menu Speed +", "sv": "", "uid": 4220445177, "val_type": 2},
            {"description": "Decrease Speedhack Speed In Menu", "fv": 1.0, "keys_combination": [], "name": "Menu Speed -", "sv": "", "uid": 1451995083, "val_type": 2},
            {"description": "Show/hide live editor user interface in-game", "fv": 1.0, "keys_combination": [120], "name": "Toggle UI", "sv": "", "uid": 3293403514, "val_type": 0}
        ]
    },
    "launcher": {
        "auto_inject": true,
        "close_after_injection": true,
        "dll_inject_delay": 100,
        "dlls": ["FCLiveEditor.DLL"],
        "game_proc_name": "FC27.exe",
        "no_mods": false,
        "params": "",
        "show_disclaimer_msg": false
    },
    "logger": {
        "log_career_mode_fcei": false,
        "log_career_mode_text_bed_io": false,
        "log_events": false,
        "log_level": 1,
        "log_load_legacy_file": false,
        "log_localize": false,
        "log_try_find_legacy_file": false
    },
    "message_boxes": {
        "dont_show_messageboxes": []
    },
    "other": {
        "auto_reload_images": true,
        "first_run": false,
        "show_del_row_warning": true,
        "show_player_potential": true
    },
    "ui": {
        "font_size": 21.0
    }
}
)le_config";

}  // namespace vnk::launch::detail
