/*
 * Hands the process arguments to Startup::_Main and exits with the status it returns.
 */
#include "app/Startup.h"

int main(int argc, char** argv) { return Startup::_Main(argc, argv); }
