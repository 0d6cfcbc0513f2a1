// The entry of Cartolux.exe.

#include "app/Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { cartolux::startUp(); }
