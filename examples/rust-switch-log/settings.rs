// SwitchLog's settings window, which Configure shows. It is made once, with
// the plugin, and only hidden between uses: show makes it visible and returns
// at once. Never show a modal box from an event: it runs a message loop of
// its own until the user closes it, and the host, which waits for the
// event's answer, hangs as long.
//
// One per process: its window procedure finds it through this thread's own
// variable, not through the window's user data, which any program can write.

use std::cell::{Cell, RefCell};
use std::rc::Rc;
use std::ffi::c_void;
use std::ptr::null_mut;

use crate::win32::*;

const OK_ID: usize = 1; // IDOK

thread_local! {
    // The one window's handles, and what OK does, while the window exists.
    static WINDOW: Cell<Hwnd> = Cell::new(null_mut());
    static CHECK_BOX: Cell<Hwnd> = Cell::new(null_mut());
    static ON_OK: RefCell<Option<Rc<dyn Fn(bool)>>> = RefCell::new(None);
    // The plugin's value as the box last showed it.
    static SHOWN: Cell<bool> = Cell::new(false);
}

pub struct Settings {
    window: Hwnd,
    check_box: Hwnd,
}

impl Settings {
    pub fn new(on_ok: Rc<dyn Fn(bool)>) -> Settings {
        let class = wide("SwitchLogSettings");
        let window = unsafe {
            let instance = GetModuleHandleW(std::ptr::null());
            let mut type_ = WndClassExW::zeroed();
            type_.lpfn_wnd_proc = Some(window_procedure);
            type_.h_instance = instance;
            type_.h_cursor = LoadCursorW(null_mut(), IDC_ARROW);
            type_.hbr_background = (COLOR_BTNFACE + 1) as *mut c_void;
            type_.lpsz_class_name = class.as_ptr();
            RegisterClassExW(&type_);
            CreateWindowExW(0, class.as_ptr(), wide("SwitchLog settings").as_ptr(), WS_CAPTION | WS_SYSMENU,
                            CW_USEDEFAULT, CW_USEDEFAULT, 240, 110, null_mut(), null_mut(), instance, null_mut())
        };
        WINDOW.with(|w| w.set(window));
        ON_OK.with(|f| *f.borrow_mut() = Some(on_ok));
        let check_box = child(window, "BUTTON", "&Log switches", BS_AUTOCHECKBOX | WS_TABSTOP, 12, 12, 200, 20, 0);
        child(window, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 132, 44, 80, 24, OK_ID);
        CHECK_BOX.with(|b| b.set(check_box));
        Settings { window, check_box }
    }

    pub fn show(&self, enabled: bool) {
        set_checked(self.check_box, enabled);
        SHOWN.with(|shown| shown.set(enabled));
        unsafe { ShowWindow(self.window, SW_SHOW) };
    }

    // The host sent a new value: the box shows it, unless the user has
    // changed the box since it last showed the plugin's value.
    pub fn update(&self, enabled: bool) {
        if checked(self.check_box) == SHOWN.with(|shown| shown.get()) {
            set_checked(self.check_box, enabled);
        }
        SHOWN.with(|shown| shown.set(enabled));
    }

    pub fn handle(&self) -> Hwnd {
        self.window
    }
}

impl Drop for Settings {
    fn drop(&mut self) {
        unsafe { DestroyWindow(self.window) };
        WINDOW.with(|w| w.set(null_mut()));
        CHECK_BOX.with(|b| b.set(null_mut()));
        ON_OK.with(|f| f.borrow_mut().take());
    }
}

fn checked(check_box: Hwnd) -> bool {
    unsafe { SendMessageW(check_box, BM_GETCHECK, 0, 0) == BST_CHECKED as isize }
}

fn set_checked(check_box: Hwnd, checked: bool) {
    unsafe { SendMessageW(check_box, BM_SETCHECK, if checked { BST_CHECKED } else { BST_UNCHECKED }, 0) };
}

#[allow(clippy::too_many_arguments)]
fn child(parent: Hwnd, type_: &str, text: &str, style: u32, x: i32, y: i32, w: i32, h: i32, id: usize) -> Hwnd {
    unsafe {
        let child = CreateWindowExW(0, wide(type_).as_ptr(), wide(text).as_ptr(), WS_CHILD | WS_VISIBLE | style, x, y,
                                    w, h, parent, id as Hmenu, null_mut(), null_mut());
        SendMessageW(child, WM_SETFONT, GetStockObject(DEFAULT_GUI_FONT) as usize, 0);
        child
    }
}

// A panic cannot cross into Windows: the example is built to abort on one.
unsafe extern "system" fn window_procedure(window: Hwnd, message: u32, w_param: usize, l_param: isize) -> isize {
    if window.is_null() || window != WINDOW.with(|w| w.get()) {
        return DefWindowProcW(window, message, w_param, l_param);
    }
    match message {
        WM_COMMAND if w_param & 0xFFFF == OK_ID => {
            ShowWindow(window, SW_HIDE);
            // OK hands on only what the user changed: a box left as it was
            // shown writes nothing, so it never puts back a value that the
            // host has since replaced.
            let checked = checked(CHECK_BOX.with(|b| b.get()));
            if checked == SHOWN.with(|shown| shown.replace(checked)) {
                return 0;
            }
            // A copy of its own, not a borrow: OK's requests to the host may
            // bring nested events while it runs.
            let on_ok = ON_OK.with(|f| f.borrow().clone());
            if let Some(on_ok) = on_ok {
                on_ok(checked);
            }
            0
        }
        WM_COMMAND => 0,
        WM_CLOSE => {
            // The close box hides the window; it stays for the next Configure.
            ShowWindow(window, SW_HIDE);
            0
        }
        _ => DefWindowProcW(window, message, w_param, l_param),
    }
}
