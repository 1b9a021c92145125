// Orvek_Update.exe: the updater.
int main() { return 0; }
