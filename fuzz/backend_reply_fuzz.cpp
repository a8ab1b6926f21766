// What the backend script writes back: the bytes up to the terminator of either
// channel form, arriving in pieces split anywhere, then the reply read as JSON text,
// as a value, as a map and as a list.
// The first byte picks the form (even: Windows "\r\nend\r\n", odd: macOS "\nend\n") and
// seeds where the pieces split.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "ChannelTexts.h"
#include "FuzzInputFile.h"
#include "FuzzJson.h"
#include "JsonText.h"
#include "ProcessPipe.h"
#include "ReplyAssembler.h"
#include "ReplyJson.h"
#include "Utf8.h"

namespace {

// A channel whose backend answers every request with one fixed reply text, read as
// the platform forms read a complete reply.
class FixedReplyPipe : public ProcessPipe {
public:
    explicit FixedReplyPipe(std::string reply) : m_reply(std::move(reply)) {}
    int open() override { return kSucceeded; }
    int command(const char*) override { return kSucceeded; }
    void close() override {}
    int get_result(Json::Value& reply) override
    {
        if (m_reply.empty())
            return fail(channel_text::kNoOutput);
        return parse_reply_json(m_reply, reply) ? kSucceeded : fail(channel_text::kUnparsable);
    }
    int get_json_result(std::string& reply) override
    {
        if (!m_reply.empty())
            reply = m_reply;
        return kSucceeded;
    }

private:
    std::string m_reply;
};

// The bytes fed in pieces whose sizes come from a small generator seeded by the input.
std::string Reassembled(const std::string& terminator, const std::string& bytes, std::uint32_t seed, bool& complete)
{
    ReplyAssembler assembler(terminator);
    std::size_t at = 0;
    while (at < bytes.size()) {
        seed = seed * 1664525u + 1013904223u;
        const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + (seed >> 24) % 9);
        assembler.append(bytes.data() + at, piece);
        at += piece;
        // Complete only once everything read so far ends with the terminator.
        const bool endsWithTerminator = at >= terminator.size() &&
                                        bytes.compare(at - terminator.size(), terminator.size(), terminator) == 0;
        FUZZ_CHECK(assembler.complete() == endsWithTerminator);
    }
    complete = assembler.complete();
    return complete ? assembler.take_reply() : std::string();
}

// Numbers are handed on to 15 significant digits.
bool SameNumber(double a, double b)
{
    char textA[32], textB[32];
    std::snprintf(textA, sizeof textA, "%.15g", a);
    std::snprintf(textB, sizeof textB, "%.15g", b);
    return a == b || std::string(textA) == textB;
}

void CheckReplyText(const std::string& text)
{
    // The channel's UTF-8 check and the page driver's repair must agree on what is broken.
    FUZZ_CHECK(is_valid_utf8(text) == (pagedriver::ValidUtf8(text) == text));

    Json::Value value(Json::arrayValue);
    value.append(1);
    const bool parsed = parse_reply_json(text, value);
    if (!parsed) {
        FUZZ_CHECK(value.isNull());
    } else if (is_valid_utf8(text) && (value.isArray() || value.isObject())) {
        // What was read writes back as a text that reads as the same value.
        Json::Value again;
        FUZZ_CHECK(parse_reply_json(reply_member_text(value), again));
        FUZZ_CHECK(SameJson(again, value, SameNumber, std::equal_to<std::string>()));
    }

    FixedReplyPipe pipe(text);
    std::string raw = "kept";
    FUZZ_CHECK(pipe.run_command("request", raw) == ProcessPipe::kSucceeded);
    FUZZ_CHECK(raw == (text.empty() ? "kept" : text));

    // The map form: every member as its text, earlier entries kept, "message" on failure.
    std::map<std::string, std::string> fields = {{"earlier", "entry"}};
    std::string message = "unset";
    const int code = pipe.command_line("request", fields, message);
    FUZZ_CHECK(fields.count("earlier") == 1);
    const bool ok = parsed && value.isObject() && value.isMember("status") &&
                    reply_member_text(value["status"]) == "ok";
    FUZZ_CHECK((code == ProcessPipe::kSucceeded) == ok);
    if (parsed && value.isObject())
        for (const std::string& name : value.getMemberNames())
            FUZZ_CHECK(fields.count(name) == 1 && (name == "earlier" || fields[name] == reply_member_text(value[name])));
    if (!ok)
        FUZZ_CHECK(message == fields["message"]);

    // The list form: the "result" array's elements as texts, only for an "ok" reply.
    std::vector<std::string> list = {"earlier"};
    message = "unset";
    const int listCode = pipe.command_line("request", list, message);
    FUZZ_CHECK((listCode == ProcessPipe::kSucceeded) == ok);
    FUZZ_CHECK(!list.empty() && list[0] == "earlier");
    if (ok) {
        const Json::Value& result = value["result"];
        FUZZ_CHECK(list.size() == 1 + (result.isArray() ? result.size() : 0));
        for (std::size_t i = 1; i < list.size(); ++i)
            FUZZ_CHECK(list[i] == reply_member_text(result[static_cast<Json::ArrayIndex>(i - 1)]));
    } else {
        FUZZ_CHECK(list.size() == 1);
        const bool named = parsed && value.isObject() && value.isMember("message");
        FUZZ_CHECK(message == (named ? reply_member_text(value["message"]) : "unset"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string terminator = data[0] % 2 == 0 ? "\r\nend\r\n" : "\nend\n";
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    bool complete = false;
    const std::string reply = Reassembled(terminator, bytes, data[0], complete);
    ReplyAssembler whole(terminator);
    whole.append(bytes.data(), bytes.size());
    FUZZ_CHECK(whole.complete() == complete);
    if (complete)
        FUZZ_CHECK(whole.take_reply() == reply);
    if (complete)
        FUZZ_CHECK(reply + terminator == bytes);

    // A reply the channel never completes is still read by whoever tests it as text.
    CheckReplyText(complete ? reply : bytes);
    return 0;
}
