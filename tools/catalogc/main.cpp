#include "platform/mfc/app.h"
#include "tools/catalogc/catalogc.h"

// The application object exists before the program's entry runs.
static mfc::CWinApp theApp;

int main() { return catalogc::RunMain(); }
