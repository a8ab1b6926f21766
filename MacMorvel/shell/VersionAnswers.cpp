#include "VersionAnswers.h"

#include "JsonText.h"

std::string VersionAnswer(const std::string& current)
{
    return "{ \"status\" : \"ok\", \"current\" : " + pagedriver::QuoteJson(current) + " }";
}

std::string NewerVersionAnswer(const std::string& version, const std::string& current)
{
    return "{ \"status\" : \"ok\", \"version\" : " + pagedriver::QuoteJson(version) +
           ", \"current\" : " + pagedriver::QuoteJson(current) + " }";
}
