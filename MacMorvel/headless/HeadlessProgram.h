#pragma once
// The headless MacMorvel: the application with its page in the stand-in web view,
// page actions from a page-driver script, what the page and a screen would get as
// JSON lines on standard output. Exit status: 0; 1 the system is too old; 2 a bad
// script line or a wait not met; 64 bad usage or no bundle.

int RunHeadlessMacMorvel(int argc, const char* const* argv);
