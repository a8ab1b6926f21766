#pragma once
// The four online services the page can log in to: where a login starts, the address
// the service sends the browser back to with the token, and where a logout ends.

#include "OAuthService.h"

#include <string>

namespace winkestrix {

// The hosts (a name, perhaps with a port) and client ids the services' addresses are
// made of; the settings hold their defaults.
struct ServiceHosts {
    std::string facebookWeb;
    std::string facebookMobile;
    std::string dropboxWeb;
    std::string googleWeb;
    std::string googleAccounts;
    std::string picasaWeb;
    std::string evernoteWeb;
    std::string facebookAppId;
    std::string dropboxAppKey;
    std::string googleClientId;
};

// The hosts and ids as the program's settings give them.
ServiceHosts ServiceHostsFromSettings();

OAuthService MakeFacebookService(const ServiceHosts& hosts);
OAuthService MakeDropboxService(const ServiceHosts& hosts);
OAuthService MakePicasaService(const ServiceHosts& hosts);
OAuthService MakeEvernoteService(const ServiceHosts& hosts);

// The program's four services, made from the settings when first asked for (after the
// command line has been read) and kept to the end, so each has one address for life.
const OAuthService& FacebookService();
const OAuthService& DropboxService();
const OAuthService& PicasaService();
const OAuthService& EvernoteService();

}  // namespace winkestrix
