// hostsim-exits-at-once.exe: a plugin that ends with code 7 before it
// registers, as one whose start-up fails does.
int main() { return 7; }
