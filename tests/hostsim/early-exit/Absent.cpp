// hostsim-absent.dll: a DLL that the build makes and never puts beside the
// program that imports it, so that the program cannot start.
extern "C" __declspec(dllexport) int AbsentValue() { return 7; }
