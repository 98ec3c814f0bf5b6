// Values fixed when the program is built.
#pragma once

#include <string_view>

namespace vnk::app {

extern const std::string_view kProductName;      // "Vantora"
extern const std::string_view kAppVersion;       // "0.1.24"
extern const std::string_view kAppIdentifier;    // names the app-data folder
extern const std::string_view kSiteHost;         // the maker's web site host
extern const std::string_view kCommunityUrl;     // the community group page
extern const std::string_view kUpdatePublicKey;  // base64 minisign key of the update feed
extern const std::string_view kArchivePassword;  // password tried on encrypted archives

}  // namespace vnk::app
