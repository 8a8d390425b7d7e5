// zelmik.dll's C interface (zelmik/zelmik_c.h), declared for Rust: every
// function of the header, under its own name, with the header's types (int
// is i32, short i16, wchar_t u16). "system" is the header's ZELMIK_CALL:
// __stdcall for 32-bit Windows, the one convention of 64-bit Windows.
#![allow(non_snake_case, non_camel_case_types, dead_code)]

use std::ffi::c_void;
use std::os::raw::c_char;

pub type Hwnd = *mut c_void;
pub type Hicon = *mut c_void;

pub const ZELMIK_FAILED: i32 = 0;
pub const ZELMIK_OK: i32 = 1;
pub const ZELMIK_NO_VALUE: i32 = 2;
pub const ZELMIK_STATE_IDLE: i32 = 0;
pub const ZELMIK_STATE_HOST_NOT_FOUND: i32 = 1;
pub const ZELMIK_STATE_REFUSED: i32 = 2;
pub const ZELMIK_STATE_CONNECTED: i32 = 3;
pub const ZELMIK_STATE_LEAVING: i32 = 4;
pub const ZELMIK_TEXT_SIZE: usize = 1025;

// The connector: only pointers to it exist.
#[repr(C)]
pub struct zelmik_connector {
    _opaque: [u8; 0],
}

type Context = *mut c_void;
type Switch = i16;

// The twelve events, in the header's order; None is an event not handled.
// A text argument is valid only during the call.
#[repr(C)]
pub struct zelmik_events {
    pub load: Option<unsafe extern "system" fn(Context)>,
    pub shutdown: Option<unsafe extern "system" fn(Context)>,
    pub configure: Option<unsafe extern "system" fn(Context)>,
    pub hotkey: Option<unsafe extern "system" fn(Context, i32)>,
    pub menu_command: Option<unsafe extern "system" fn(Context, i32)>,
    pub integer_option_value: Option<unsafe extern "system" fn(Context, i32, i32)>,
    pub string_option_value: Option<unsafe extern "system" fn(Context, i32, *const u16, *const c_char)>,
    pub switched: Option<unsafe extern "system" fn(Context, Switch, Switch, Switch, Switch)>,
    pub switching: Option<unsafe extern "system" fn(Context, Switch, Switch, Switch, Switch)>,
    pub switch_request: Option<unsafe extern "system" fn(Context, Switch, Switch, Switch, Switch) -> i32>,
    pub desktop_count_changed: Option<unsafe extern "system" fn(Context, i32)>,
    pub power_event: Option<unsafe extern "system" fn(Context, i32, i32)>,
}

pub type zelmik_diagnostics = Option<unsafe extern "system" fn(Context, *const c_char)>;

#[link(name = "zelmik")]
extern "system" {
    pub fn zelmik_create(events: *const zelmik_events, context: *mut c_void) -> *mut zelmik_connector;
    pub fn zelmik_destroy(connector: *mut zelmik_connector);

    pub fn zelmik_connect_w(connector: *mut zelmik_connector, Name: *const u16) -> i32;
    pub fn zelmik_connect_a(connector: *mut zelmik_connector, Name: *const c_char) -> i32;
    pub fn zelmik_disconnect(connector: *mut zelmik_connector, Flags: i32) -> i32;
    pub fn zelmik_disconnect_within(connector: *mut zelmik_connector, milliseconds: u32, Flags: i32) -> i32;
    pub fn zelmik_leave(connector: *mut zelmik_connector) -> i32;

    pub fn zelmik_switch_desktop(connector: *mut zelmik_connector, Desktop: i16, Flags: i16) -> i32;
    pub fn zelmik_current_desktop(connector: *mut zelmik_connector, Desktop: *mut i16) -> i32;
    pub fn zelmik_desktop_count(connector: *mut zelmik_connector, Count: *mut i16) -> i32;
    pub fn zelmik_get_desktop_name_w(connector: *mut zelmik_connector, Desktop: i32, buffer: *mut u16, size: i32) -> i32;
    pub fn zelmik_get_desktop_name_a(connector: *mut zelmik_connector, Desktop: i32, buffer: *mut c_char, size: i32) -> i32;
    pub fn zelmik_set_desktop_wallpaper_w(connector: *mut zelmik_connector, Desktop: i32, Wallpaper: *const u16, Style: i32,
                                          Force: i32)
                                          -> i32;
    pub fn zelmik_set_desktop_wallpaper_a(connector: *mut zelmik_connector, Desktop: i32, Wallpaper: *const c_char,
                                          Style: i32, Force: i32)
                                          -> i32;

    pub fn zelmik_set_switching_exception(connector: *mut zelmik_connector, hWnd: Hwnd, ExceptionType: i32) -> i32;
    pub fn zelmik_get_switching_exception(connector: *mut zelmik_connector, hWnd: Hwnd, ExceptionType: *mut i32) -> i32;

    pub fn zelmik_register_integer_option_w(connector: *mut zelmik_connector, ID: i32, Name: *const u16) -> i32;
    pub fn zelmik_register_integer_option_a(connector: *mut zelmik_connector, ID: i32, Name: *const c_char) -> i32;
    pub fn zelmik_register_string_option_w(connector: *mut zelmik_connector, ID: i32, Name: *const u16) -> i32;
    pub fn zelmik_register_string_option_a(connector: *mut zelmik_connector, ID: i32, Name: *const c_char) -> i32;
    pub fn zelmik_set_integer_option(connector: *mut zelmik_connector, ID: i32, Value: i32) -> i32;
    pub fn zelmik_set_string_option_w(connector: *mut zelmik_connector, ID: i32, Value: *const u16) -> i32;
    pub fn zelmik_set_string_option_a(connector: *mut zelmik_connector, ID: i32, Value: *const c_char) -> i32;
    pub fn zelmik_load_settings(connector: *mut zelmik_connector) -> i32;
    pub fn zelmik_save_settings(connector: *mut zelmik_connector) -> i32;

    pub fn zelmik_register_hotkey_w(connector: *mut zelmik_connector, ID: i32, Name: *const u16) -> i32;
    pub fn zelmik_register_hotkey_a(connector: *mut zelmik_connector, ID: i32, Name: *const c_char) -> i32;
    pub fn zelmik_insert_main_menu_item_w(connector: *mut zelmik_connector, ID: i32, Name: *const u16, hIcon: Hicon) -> i32;
    pub fn zelmik_insert_main_menu_item_a(connector: *mut zelmik_connector, ID: i32, Name: *const c_char, hIcon: Hicon)
                                          -> i32;
    pub fn zelmik_language_file_w(connector: *mut zelmik_connector, buffer: *mut u16, size: i32) -> i32;
    pub fn zelmik_language_file_a(connector: *mut zelmik_connector, buffer: *mut c_char, size: i32) -> i32;
    pub fn zelmik_portable(connector: *mut zelmik_connector, Portable: *mut i32) -> i32;

    pub fn zelmik_set_diagnostics(connector: *mut zelmik_connector, sink: zelmik_diagnostics, context: *mut c_void) -> i32;

    pub fn zelmik_get_zelmik_window(connector: *const zelmik_connector) -> Hwnd;
    pub fn zelmik_handle_message(connector: *mut zelmik_connector, hWnd: Hwnd, uMsg: u32, wParam: usize, lParam: isize,
                                 Result: *mut isize)
                                 -> i32;
    pub fn zelmik_state(connector: *const zelmik_connector) -> i32;
    pub fn zelmik_hwnd(connector: *const zelmik_connector) -> Hwnd;
    pub fn zelmik_host_wnd(connector: *const zelmik_connector) -> Hwnd;
    pub fn zelmik_plugin_id(connector: *const zelmik_connector) -> i32;
    pub fn zelmik_is_connected(connector: *const zelmik_connector) -> i32;
    pub fn zelmik_has_reply_block(connector: *const zelmik_connector) -> i32;
    pub fn zelmik_registration_error(connector: *const zelmik_connector) -> u32;

    pub fn zelmik_run_message_loop(connector: *const zelmik_connector, hostEndedCode: i32, dialog: Hwnd) -> i32;
    pub fn zelmik_end_modal_loops();
}
