// SwitchLog in Rust: the example plugin of examples/switch-log, the same
// plugin under the same name, written on zelmik.dll's C interface. It writes
// every desktop switch to %LOCALAPPDATA%\SwitchLog\switches.log; its integer
// option 1, "Log switches", set to 0 in the host or unticked in its settings
// window, turns the log off.
//
// It is built to abort on a panic (-C panic=abort): a panic must never
// unwind out of a callback into the DLL.
#![windows_subsystem = "windows"]

mod settings;
mod win32;
mod zelmik;

use std::cell::Cell;
use std::ffi::c_void;
use std::fs::OpenOptions;
use std::io::Write;
use std::path::PathBuf;
use std::ptr::null_mut;
use std::rc::{Rc, Weak};

use settings::Settings;
use win32::wide;

// Everything the events and the settings window use. Events nest inside the
// plugin's own requests (the option values arrive during load_settings), so
// the plugin is only ever reached through shared references: what changes
// lives in Cells.
struct SwitchLog {
    host: Cell<*mut zelmik::zelmik_connector>,
    enabled: Cell<bool>,
    log: Option<PathBuf>,
    settings: Settings,
}

// The events this plugin handles; the others are left out (None). The DLL
// copies the table, but a static one needs no thought about that.
static EVENTS: zelmik::zelmik_events = zelmik::zelmik_events {
    load: Some(on_load),
    shutdown: Some(on_shutdown),
    configure: Some(on_configure),
    hotkey: None,
    menu_command: None,
    integer_option_value: Some(on_integer_option_value),
    string_option_value: None,
    switched: Some(on_switched),
    switching: None,
    switch_request: None,
    desktop_count_changed: None,
    power_event: None,
};

impl SwitchLog {
    // The plugin, its settings window and its connector, not yet connected.
    fn new() -> Rc<SwitchLog> {
        let plugin = Rc::new_cyclic(|me: &Weak<SwitchLog>| {
            let me = me.clone();
            SwitchLog {
                host: Cell::new(null_mut()),
                enabled: Cell::new(true),
                log: log_file(),
                settings: Settings::new(Rc::new(move |enabled| {
                    if let Some(plugin) = me.upgrade() {
                        plugin.store(enabled);
                    }
                })),
            }
        });
        let context = Rc::as_ptr(&plugin) as *mut c_void;
        plugin.host.set(unsafe { zelmik::zelmik_create(&EVENTS, context) });
        plugin
    }

    fn start(&self) -> bool {
        unsafe { zelmik::zelmik_connect_w(self.host.get(), wide("SwitchLog").as_ptr()) == 1 }
    }

    // Runs until the plugin has left (the shutdown event), or until the
    // host's process ends: a host that crashes sends no shutdown.
    fn run(&self) -> i32 {
        unsafe { zelmik::zelmik_run_message_loop(self.host.get(), 0, self.settings.handle()) }
    }

    fn store(&self, enabled: bool) {
        self.enabled.set(enabled);
        unsafe {
            zelmik::zelmik_set_integer_option(self.host.get(), 1, enabled as i32);
            zelmik::zelmik_save_settings(self.host.get());
        }
    }

    fn write_line(&self, line: &str) {
        if let Some(path) = &self.log {
            // A switch that cannot be logged is not logged; nothing to tell.
            if let Ok(mut file) = OpenOptions::new().append(true).create(true).open(path) {
                let _ = file.write_all(line.as_bytes());
            }
        }
    }
}

impl Drop for SwitchLog {
    fn drop(&mut self) {
        // Leaves the host, if still there, before the settings window goes.
        unsafe { zelmik::zelmik_destroy(self.host.replace(null_mut())) };
    }
}

// %LOCALAPPDATA%\SwitchLog\switches.log (the plugins folder under Program
// Files is not writable); no log rather than a log elsewhere.
fn log_file() -> Option<PathBuf> {
    let base = std::env::var_os("LOCALAPPDATA").filter(|base| !base.is_empty())?;
    let folder = PathBuf::from(base).join("SwitchLog");
    let _ = std::fs::create_dir(&folder); // fails harmlessly when it exists
    Some(folder.join("switches.log"))
}

// The context is the plugin's own pointer, given to zelmik_create; the
// plugin outlives its connector.
unsafe fn plugin<'a>(context: *mut c_void) -> &'a SwitchLog {
    &*(context as *const SwitchLog)
}

unsafe extern "system" fn on_load(context: *mut c_void) {
    let host = plugin(context).host.get();
    zelmik::zelmik_register_integer_option_w(host, 1, wide("Log switches").as_ptr());
    zelmik::zelmik_load_settings(host); // the stored value arrives as on_integer_option_value
}

unsafe extern "system" fn on_integer_option_value(context: *mut c_void, id: i32, value: i32) {
    if id == 1 {
        let plugin = plugin(context);
        plugin.enabled.set(value != 0);
        plugin.settings.update(value != 0); // an open settings window shows it
    }
}

unsafe extern "system" fn on_switched(context: *mut c_void, from: i16, to: i16, _flags: i16, _trigger: i16) {
    let plugin = plugin(context);
    if plugin.enabled.get() {
        plugin.write_line(&format!("switched from {} to {}\r\n", from, to));
    }
}

unsafe extern "system" fn on_configure(context: *mut c_void) {
    let plugin = plugin(context);
    plugin.settings.show(plugin.enabled.get()); // never a modal box: see settings.rs
}

unsafe extern "system" fn on_shutdown(context: *mut c_void) {
    zelmik::zelmik_leave(plugin(context).host.get()); // leaves once this event has been answered
    zelmik::zelmik_end_modal_loops(); // the settings window's menu or a move open now would keep the thread
}

fn main() {
    // The exit code once the plugin is gone: process::exit runs no destructors.
    let code = {
        let plugin = SwitchLog::new();
        if plugin.start() {
            plugin.run()
        } else {
            1 // no host running, or it refused the plugin
        }
    };
    std::process::exit(code);
}
