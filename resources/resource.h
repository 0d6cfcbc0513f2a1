#pragma once

// Resource and control ids of the program's windows, shared by the resource
// script and the code.

// Templates and icon.
#define IDD_ABOUT 100
#define IDD_MAIN 129
#define IDI_CARTOLUX 128

// Main window (template 129).
#define IDC_OPEN 1052
#define IDC_GENERATE 1  // IDOK: the default button
#define IDC_EXIT 2      // IDCANCEL: also Escape and the close box
#define IDC_ABOUT 57664
#define IDC_DMAP_MODE 1001
#define IDC_MAP_MODE 1002
#define IDC_DMAP_LIST 1003
#define IDC_MAP_NUMBER 1050
#define IDC_MAP_SPIN 1051
#define IDC_DOORS 1010
#define IDC_SECRET_COMBOS 1020
#define IDC_ITEMS 1024
#define IDC_LAYER_1 1011  // layers 1 to 6 are 1011 to 1016
#define IDC_LAYER_6 1016
#define IDC_FIRST_PALETTE 1021
#define IDC_ARBITRARY_PALETTE 1022
#define IDC_PALETTE_LIST 1023
#define IDC_OUTPUT_PATH 1030
#define IDC_BROWSE_OUTPUT 1031
#define IDC_GRID_FIRST 1100  // box of row r, column c is 1100 + 16r + c
#define IDC_GRID_LAST 1227

// About box (template 100).
#define IDC_WEB_LINK 1040
#define IDC_MAIL_LINK 1041
