// The DLL's entry point. The library has no global objects and does no work
// of its own when it is loaded or unloaded, or when threads start and end:
// every notification simply succeeds. (The C runtime's own start-up and
// shutdown run around this function.)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
