// hostsim-needs-absent.exe: a plugin that imports hostsim-absent.dll, which
// is nowhere to be found: Windows ends it before its first line runs.
extern "C" __declspec(dllimport) int AbsentValue();

int main() { return AbsentValue(); }
