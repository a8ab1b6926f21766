/*
 * Builds the JSON texts given to the page's version callback: a status plus the current version,
 * and the newer version too when an update was found, each value quoted as JSON.
 */
#include "VersionAnswers.h"

#include "JsonText.h"

namespace {

std::string AnswerWithStatus(const char* status, const std::string& current)
{
    // Only `current` is quoted; `status` is one of the fixed literals passed in.
    return std::string("{ \"status\" : \"") + status + "\", \"current\" : " + pagedriver::QuoteJson(current) + " }";
}

}  // namespace

std::string VersionAnswer(const std::string& current) { return AnswerWithStatus("ok", current); }

std::string FailedVersionAnswer(const std::string& current) { return AnswerWithStatus("error", current); }

std::string NewerVersionAnswer(const std::string& version, const std::string& current)
{
    return "{ \"status\" : \"ok\", \"version\" : " + pagedriver::QuoteJson(version) +
           ", \"current\" : " + pagedriver::QuoteJson(current) + " }";
}
