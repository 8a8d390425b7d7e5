// The few Win32 declarations that the example needs, from user32 and gdi32
// (kernel32's comes with Rust's standard library): no crates from outside.
#![allow(non_snake_case, dead_code)]

use std::ffi::c_void;
use std::os::windows::ffi::OsStrExt;

pub type Hwnd = *mut c_void;
pub type Hmenu = *mut c_void;
pub type Hinstance = *mut c_void;
pub type WndProc = unsafe extern "system" fn(Hwnd, u32, usize, isize) -> isize;

#[repr(C)]
pub struct WndClassExW {
    pub cb_size: u32,
    pub style: u32,
    pub lpfn_wnd_proc: Option<WndProc>,
    pub cb_cls_extra: i32,
    pub cb_wnd_extra: i32,
    pub h_instance: Hinstance,
    pub h_icon: *mut c_void,
    pub h_cursor: *mut c_void,
    pub hbr_background: *mut c_void,
    pub lpsz_menu_name: *const u16,
    pub lpsz_class_name: *const u16,
    pub h_icon_sm: *mut c_void,
}

impl WndClassExW {
    pub fn zeroed() -> WndClassExW {
        WndClassExW {
            cb_size: std::mem::size_of::<WndClassExW>() as u32,
            style: 0,
            lpfn_wnd_proc: None,
            cb_cls_extra: 0,
            cb_wnd_extra: 0,
            h_instance: std::ptr::null_mut(),
            h_icon: std::ptr::null_mut(),
            h_cursor: std::ptr::null_mut(),
            hbr_background: std::ptr::null_mut(),
            lpsz_menu_name: std::ptr::null(),
            lpsz_class_name: std::ptr::null(),
            h_icon_sm: std::ptr::null_mut(),
        }
    }
}

pub const WS_CAPTION: u32 = 0x00C0_0000;
pub const WS_SYSMENU: u32 = 0x0008_0000;
pub const WS_CHILD: u32 = 0x4000_0000;
pub const WS_VISIBLE: u32 = 0x1000_0000;
pub const WS_TABSTOP: u32 = 0x0001_0000;
pub const BS_DEFPUSHBUTTON: u32 = 0x0001;
pub const BS_AUTOCHECKBOX: u32 = 0x0003;
pub const CW_USEDEFAULT: i32 = 0x8000_0000u32 as i32;
pub const COLOR_BTNFACE: usize = 15;
pub const IDC_ARROW: *const u16 = 32512 as *const u16;
pub const DEFAULT_GUI_FONT: i32 = 17;
pub const SW_HIDE: i32 = 0;
pub const SW_SHOW: i32 = 5;
pub const WM_CLOSE: u32 = 0x0010;
pub const WM_SETFONT: u32 = 0x0030;
pub const WM_COMMAND: u32 = 0x0111;
pub const BM_GETCHECK: u32 = 0x00F0;
pub const BM_SETCHECK: u32 = 0x00F1;
pub const BST_UNCHECKED: usize = 0;
pub const BST_CHECKED: usize = 1;

#[link(name = "user32")]
extern "system" {
    pub fn RegisterClassExW(class: *const WndClassExW) -> u16;
    pub fn CreateWindowExW(ex_style: u32, class: *const u16, title: *const u16, style: u32, x: i32, y: i32,
                           width: i32, height: i32, parent: Hwnd, menu: Hmenu, instance: Hinstance,
                           param: *mut c_void)
                           -> Hwnd;
    pub fn DestroyWindow(window: Hwnd) -> i32;
    pub fn DefWindowProcW(window: Hwnd, message: u32, w_param: usize, l_param: isize) -> isize;
    pub fn SendMessageW(window: Hwnd, message: u32, w_param: usize, l_param: isize) -> isize;
    pub fn ShowWindow(window: Hwnd, command: i32) -> i32;
    pub fn LoadCursorW(instance: Hinstance, name: *const u16) -> *mut c_void;
}

#[link(name = "gdi32")]
extern "system" {
    pub fn GetStockObject(which: i32) -> *mut c_void;
}

#[link(name = "kernel32")]
extern "system" {
    pub fn GetModuleHandleW(name: *const u16) -> Hinstance;
}

// A text as Windows' wide functions take it: UTF-16 with a terminating NUL.
pub fn wide(text: &str) -> Vec<u16> {
    std::ffi::OsStr::new(text).encode_wide().chain(Some(0)).collect()
}
