#pragma once
// FacebookUpload on a terminal: the login is played from a file of navigations or
// read as the address the user's browser ends on; the pictures are uploaded; the
// exit status says how it went (see Morvel_Facebook_UploadAppDelegate.h).

int RunFacebookUpload(int argc, const char* const* argv);
