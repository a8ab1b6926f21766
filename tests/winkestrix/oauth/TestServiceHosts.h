#pragma once
// Hosts and client ids for the login services in tests: each holds its service's word,
// none reaches the internet.

#include "LoginServices.h"

namespace winkestrix {

inline ServiceHosts TestServiceHosts()
{
    ServiceHosts hosts;
    hosts.facebookWeb = "www.facebook.example";
    hosts.facebookMobile = "m.facebook.example:8443";
    hosts.dropboxWeb = "www.dropbox.example";
    hosts.googleWeb = "www.google.example";
    hosts.googleAccounts = "accounts.google.example";
    hosts.picasaWeb = "picasaweb.google.example";
    hosts.evernoteWeb = "www.evernote.example";
    hosts.facebookAppId = "123456789012345";
    hosts.dropboxAppKey = "abcdefghij12345";
    hosts.googleClientId = "123456789012-abcdefghijklmnopqrstuvwxyz123456.apps.googleusercontent.com";
    return hosts;
}

}  // namespace winkestrix
