/*
 * Gives the build's constants their values: the product name is written here, the others come from
 * macros that the build must define.
 */
#include "program/build_info.hpp"

namespace vnk::app {

const std::string_view kProductName = "Vantora";
const std::string_view kAppVersion = VNK_VERSION;
const std::string_view kAppIdentifier = VNK_APP_IDENTIFIER;
const std::string_view kSiteHost = VNK_SITE_HOST;
const std::string_view kCommunityUrl = VNK_COMMUNITY_URL;
const std::string_view kUpdatePublicKey = VNK_UPDATE_PUBKEY;
const std::string_view kArchivePassword = VNK_ARCHIVE_PASSWORD;

}  // namespace vnk::app
