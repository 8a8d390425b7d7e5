// Resource IDs of Resumora.exe, shared by the resource script and the code
// that loads the resources. Plain #defines: windres reads this file too.
#pragma once

// The process manifest (RT_MANIFEST, ID 1, CREATEPROCESS_MANIFEST_RESOURCE_ID)
// and a second manifest that only asks for Common Controls 6. The second one
// is activated with CreateActCtx around building the dialog's controls, so
// that comctl32 6 is not loaded into every start of a plugin whose dialog is
// seldom opened. Its ID lies outside 1 to 16, which Windows reserves for
// manifests it reads itself (2 and 3 are a DLL's isolation manifests).
#define RESUMORA_PROCESS_MANIFEST_ID 1
#define RESUMORA_THEMED_CONTROLS_MANIFEST_ID 101

// The plugin's icon group (16 to 256 pixels): the executable's and the form's.
#define RESUMORA_ICON_ID 1
