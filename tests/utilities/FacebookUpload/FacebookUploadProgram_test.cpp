// The real FacebookUpload against a local server that records every request.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "JpegFile.h"
#include "MultipartBody.h"
#include "PngPicture.h"
#include "ProcessLimit.h"
#include "RecordingHttpServer.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "Morvel_Facebook_UploadAppDelegate.h"
#include "UploadTimerSteps.h"

namespace {

// Runs the built FacebookUpload program against CRecordingHttpServer instances whose routes are
// given as JSON. The fixture writes a navigations file of login events, points the web, mobile and
// graph bases at the server, runs the program in a temporary folder and reads its stderr lines and
// the uploads recorded at /me/photos. The exit codes checked are 0 when every picture was
// uploaded, 1 when some failed, 2 when there was no login or profile, 3 when the run was canceled
// and 64 for usage errors. kToken is the access token the logins hand out, and every run checks
// that it never appears in standard output or standard error.
const std::string kToken = "EAAB-utility-secret-77";

class FacebookUploadProgram : public ::testing::Test {
protected:
    // A profile answer, then what the photo uploads get.
    void StartServer(const std::string& profile, const std::string& uploads = R"([{"status":200}])")
    {
        // /me answers once with status 200 and the profile as its body, while /me/photos gets the
        // uploads list as it stands, for example one 500 answer followed by one 200.
        m_server = std::make_unique<CRecordingHttpServer>(R"({"routes":{"/me":[{"status":200,"body":)" +
                                                          Quoted(profile) + R"(}],"/me/photos":)" + uploads + "}}");
    }
    static std::string Quoted(const std::string& text)
    {
        // Only double quotes are escaped, so the text must hold no backslash or control character
        // to make a valid JSON string; {"id":"4"} becomes "{\"id\":\"4\"}".
        std::string quoted = "\"";
        for (char c : text)
            quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        return quoted + "\"";
    }
    std::string Base() const { return m_server->BaseAddress(); }
    std::string SuccessRedirect(const std::string& token = kToken) const
    {
        // The token travels in the fragment, the way a login success redirect carries it.
        return Base() + "/connect/login_success.html#access_token=" + token + "&expires_in=5183";
    }
    std::string Navigations(const std::vector<std::pair<std::string, std::string>>& events)
    {
        // One JSON object per event and line; the event name is written unquoted, so it must not
        // contain a double quote.
        const std::string path = m_folder.Path("navigations.jsonl");
        std::ofstream out(path);
        for (const auto& [event, url] : events)
            out << "{\"event\":\"" << event << "\",\"url\":" << Quoted(url) << "}\n";
        return path;
    }
    std::vector<std::string> Args(const std::string& navigations, const std::vector<std::string>& pictures) const
    {
        // The three bases all point at the local server, and --navigations sits at positions 1 and
        // 2, which some tests erase.
        std::vector<std::string> args = {FACEBOOK_UPLOAD_PROGRAM, "--navigations", navigations,
                                         "--set", "facebookWebBase=" + Base(),
                                         "--set", "facebookMobileBase=" + Base(),
                                         "--set", "facebookGraphBase=" + Base(),
                                         "--set", "connectTimeoutSeconds=5"};
        // Pictures come last, so inserting at end() - 1 puts an option ahead of a single picture.
        args.insert(args.end(), pictures.begin(), pictures.end());
        return args;
    }
    ProgramRun Run(const std::vector<std::pair<std::string, std::string>>& events,
                   const std::vector<std::string>& pictures)
    {
        // Each run works in the temporary folder, and its output is checked for the token before
        // it is returned.
        ProgramRun run = RunProgram(Args(Navigations(events), pictures), m_folder.path().string());
        ExpectTokenHidden(run);
        return run;
    }
    void ExpectTokenHidden(const ProgramRun& run) const
    {
        EXPECT_EQ(run.err.find(kToken), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find(kToken), std::string::npos) << run.out;
    }
    std::string Picture(const std::string& name)
    {
        const std::string path = m_folder.Path(name);
        // copy_file refuses to overwrite an existing file, so each picture name may only be made
        // once per test.
        std::filesystem::copy_file(std::string(MORVEL_TEST_DATA_DIR) + "/png/rgb5x4.png", path);
        return path;
    }
    std::vector<RecordedRequest> Uploads() const
    {
        std::vector<RecordedRequest> uploads;
        // Only photo uploads count; requests to /me are left out.
        for (const RecordedRequest& r : m_server->Requests())
            if (r.path == "/me/photos")
                uploads.push_back(r);
        return uploads;
    }

    CTempFolder m_folder{"facebookupload"};
    std::unique_ptr<CRecordingHttpServer> m_server;
};

// The picture part of an upload body, checked against the whole layout.
std::string PictureOf(const RecordedRequest& upload, const std::string& token)
{
    // The body is first built with an empty picture, which gives the full layout without one.
    const std::string empty = facebook::BuildMultipartBody(facebook::PngPictureForm(), token, "");
    // head is everything before the closing boundary, which is 35 bytes long; a body 100 bytes
    // longer than the empty one holds a 100-byte picture starting at head.
    const size_t head = empty.size() - std::string("\r\n------11334455669900---222211--\r\n").size();
    // A body that is shorter or has a different start, such as one built with another token,
    // yields "".
    if (upload.body.size() < empty.size() || upload.body.compare(0, head, empty, 0, head) != 0)
        return "";
    const std::string picture = upload.body.substr(head, upload.body.size() - empty.size());
    // Rebuilding the body with the extracted picture must reproduce the whole body, trailer
    // included.
    EXPECT_EQ(upload.body, facebook::BuildMultipartBody(facebook::PngPictureForm(), token, picture));
    return picture;
}

TEST_F(FacebookUploadProgram, UploadsAJpegAndAPngAsPngsOfTheirPixels)
{
    StartServer(R"({"id":"4","NAME":"Ann Smith"})");
    std::vector<unsigned char> rgb;
    // Bytes cycling modulo 251 give the 12 by 9 RGB JPEG varied pixels.
    for (int i = 0; i < 12 * 9 * 3; ++i)
        rgb.push_back(static_cast<unsigned char>((i * 13) % 251));
    const std::string jpeg = m_folder.Path("scan.jpg");
    write_JPEG_file(jpeg.c_str(), rgb.data(), 12, 9, 92);
    const std::string png = Picture("page.PNG");

    // Events are replayed in order: the login page, its load, then the success redirect with the
    // token.
    const ProgramRun run = Run({{"login.serverRedirect", Base() + "/login.php"},
                                {"login.finishLoad", ""},
                                {"login.serverRedirect", SuccessRedirect()}},
                               {jpeg, png});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("logoutButton: \"Not Ann Smith?\" (enabled)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("loadImageButton: \"Upload pictures\" (enabled)"), std::string::npos) << run.err;
    // The token is masked as *** wherever the program logs it.
    EXPECT_NE(run.err.find("access_token=***"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("FacebookUpload: 2 pictures uploaded"), std::string::npos) << run.err;

    const std::vector<RecordedRequest> requests = m_server->Requests();
    // Three requests in all: the profile, then one upload per picture.
    ASSERT_EQ(requests.size(), 3u);
    // Only the request to the server carries the raw token.
    EXPECT_EQ(requests[0].target, "/me?access_token=" + kToken);
    const std::vector<RecordedRequest> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    const std::string sources[] = {jpeg, png};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(uploads[i].method, "POST");
        EXPECT_EQ(uploads[i].Header("Content-type"), "multipart/form-data; boundary=----11334455669900---222211");
        EXPECT_FALSE(uploads[i].HasHeader("Expect"));
        Bitmap sent, source;
        std::string error;
        ASSERT_TRUE(DecodePng(PictureOf(uploads[i], kToken), sent, error)) << error;
        ASSERT_TRUE(ReadBitmap(sources[i], source, error)) << error;
        EXPECT_EQ(sent.width, source.width);
        EXPECT_EQ(sent.height, source.height);
        // Each PNG sent must hold the same pixels that ReadBitmap gives for its source, the JPEG
        // included.
        EXPECT_EQ(sent.pixels, source.pixels) << sources[i];
    }
    // The JPEG's pixels are those libjpeg decodes.
    unsigned char* decoded = nullptr;
    int width = 0, height = 0;
    ASSERT_EQ(read_JPEG_file(jpeg.c_str(), decoded, width, height), 1);
    Bitmap sent;
    std::string error;
    ASSERT_TRUE(DecodePng(PictureOf(uploads[0], kToken), sent, error));
    // The decoded buffer holds width times height RGB triples.
    EXPECT_EQ(sent.pixels, std::vector<unsigned char>(decoded, decoded + width * height * 3));
    delete[] decoded;
}

// Its lines going to a file that reaches the file-size limit: the lines past it are
// dropped, and the utility logs in and uploads every picture all the same.
TEST_F(FacebookUploadProgram, LinesPastAFileSizeLimitAreDroppedAndThePicturesUploaded)
{
    StartServer(R"({"name":"Ann Smith"})");
    const std::vector<std::string> pictures = {Picture("one.png"), Picture("two.png")};
    ProgramRun run;
    {
        // The limit applies only to the run inside this block.
        const CFileSizeLimit limit(256);
        run = Run({{"login.serverRedirect", SuccessRedirect()}}, pictures);
    }
    EXPECT_FALSE(run.endedBySignal) << run.exitCode;
    EXPECT_EQ(run.exitCode, 0);
    // Standard error is cut off at exactly the limit rather than the run failing.
    EXPECT_EQ(run.err.size(), 256u) << "the lines up to the limit";
    EXPECT_EQ(Uploads().size(), 2u);
}

TEST_F(FacebookUploadProgram, WithoutALoginNothingIsSent)
{
    struct Case {
        const char* what;
        std::string profile;
        std::vector<std::pair<std::string, std::string>> events;
        const char* reason;
    };
    // This profile has no name, which fails the first case.
    StartServer(R"({"id":"4"})");
    const Case cases[] = {
        {"no name in the profile", "", {{"login.serverRedirect", SuccessRedirect()}}, "the profile gave no name"},
        {"denial",
         "",
         {{"login.willCloseFrame",
           Base() + "/connect/login_success.html?error=access_denied&error_description=The+user+denied+your+request."}},
         "the user denied the request"},
        {"no token", "", {{"login.serverRedirect", Base() + "/connect/login_success.html#_=_"}}, "not logged in"},
        {"a token from elsewhere",
         "",
         {{"login.serverRedirect", "http://127.0.0.1:1/connect/login_success.html#access_token=" + kToken}},
         "not logged in"},
        {"login window closed", "", {{"login.userClose", ""}}, "the login window was closed"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Run(c.events, {Picture(std::string(c.what) + ".png")});
        // Every case ends with exit 2, the upload button disabled and no upload, as the check
        // after the loop confirms.
        EXPECT_EQ(run.exitCode, 2) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find("loadImageButton: \"Upload pictures\" (disabled)"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(FacebookUploadProgram, AProfileThatCannotBeReadSaysWhyAndDoesNotBlameTheName)
{
    StartServer(R"({"name":"Flo"})");
    CRecordingHttpServer refusing(R"({"routes":{"/me":[{"status":500,"body":"{\"name\":\"not this\"}"}]}})");
    // This server is created with TLS, which the reading of the profile fails on; the reason is
    // left empty, so only the prefix is checked.
    CRecordingHttpServer secure(R"({"routes":{"/me":[{"status":200,"body":"{\"name\":\"Gus\"}"}]}})", true);
    // The profile body never ends, so reading it must stop at the 1048576-byte cap named in the
    // message.
    CRecordingHttpServer endless(R"({"routes":{"/me":[{"endless":"{\"name\":\"Hal\"}"}]}})");
    const struct {
        const char* what;
        std::string graph;
        std::string token;
        std::string reason;  // after "FacebookUpload: the profile could not be read: "
    } cases[] = {
        {"a server status", refusing.BaseAddress(), kToken, "the server answered 500"},
        {"a token pasted by mistake", Base(), std::string(5 * 1024 * 1024, 'E'),
         "the access token is too long (5242880 characters)"},
        {"TLS refused", secure.BaseAddress(), kToken, ""},
        {"a profile that never ends", endless.BaseAddress(), kToken,
         "the answer to " + endless.BaseAddress() + "/me?access_token=*** is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args =
            Args(Navigations({{"login.serverRedirect", SuccessRedirect(c.token)}}), {Picture(std::string(c.what) + ".png")});
        // A second facebookGraphBase is put after the first and before the picture; the expected
        // reasons come from these servers, so this later setting is the one used.
        args.insert(args.end() - 1, {"--set", "facebookGraphBase=" + c.graph});
        const ProgramRun run = RunProgram(args, m_folder.path().string());
        ExpectTokenHidden(run);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const std::string said = "FacebookUpload: the profile could not be read: " + c.reason;
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err.substr(0, 4000);
        EXPECT_EQ(run.err.find("gave no name"), std::string::npos) << run.err.substr(0, 4000);
        // The huge token and the endless answer must both be refused by their size checks, not
        // fail by running out of memory.
        EXPECT_EQ(run.err.find("Out of memory"), std::string::npos) << run.err.substr(0, 4000);
    }
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(FacebookUploadProgram, APictureThatFailsIsNamedAndTheRestStillGo)
{
    // The first upload is answered 500 and the next 200.
    StartServer(R"({"name":"Bo"})", R"([{"status":500,"body":"refused"},{"status":200}])");
    const std::string refused = Picture("refused.png"), good = Picture("good.png");
    const std::string broken = m_folder.Path("broken.jpg");
    // This file is no picture, so it fails before any request; only two uploads reach the server.
    std::ofstream(broken) << "no picture here";
    const ProgramRun run = Run({{"login.clientRedirect", SuccessRedirect()}}, {refused, broken, good});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Upload of " + refused + " failed: the server answered 500"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Upload of " + broken + " failed: bad bitmap rep creation"), std::string::npos) << run.err;
    // A partial failure ends with exit 1 and names how many pictures were not uploaded.
    EXPECT_NE(run.err.find("FacebookUpload: 2 of 3 pictures not uploaded"), std::string::npos) << run.err;
    EXPECT_EQ(Uploads().size(), 2u);
}

TEST_F(FacebookUploadProgram, LogoutShowsAQuestionMarkAndTheNextLoginSendsItsOwnToken)
{
    StartServer(R"({"name":"Cy"})");
    const std::string second = "EAAB-second-login-99";
    std::vector<std::string> args = Args(
        Navigations({{"login.serverRedirect", SuccessRedirect()},
                     {"logoutButton", ""},
                     {"login.willCloseFrame", Base() + "/login.php"},
                     {"login.finishLoad", Base() + "/login.php"},
                     {"login.serverRedirect", SuccessRedirect(second)}}),
        {Picture("a.png")});
    const ProgramRun run = RunProgram(args, m_folder.path().string());
    ExpectTokenHidden(run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // After logout, the button shows "?" and is disabled until the next login brings a name.
    const size_t logout = run.err.find("logoutButton: \"?\" (disabled)");
    ASSERT_NE(logout, std::string::npos) << run.err;
    // The logout address carries the first token, hidden where it shows.
    const size_t loaded = run.err.find("login window: load " + Base() +
                                       "/logout.php?confirm=1&access_token=***&next=" + Base() + "/login.php");
    EXPECT_GT(loaded, logout) << run.err;
    const size_t dialogAgain = run.err.find("login window: load " + Base() + "/dialog/oauth", loaded);
    EXPECT_NE(dialogAgain, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("login window: runModal", dialogAgain), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("logoutButton: \"Not Cy?\" (enabled)", dialogAgain), std::string::npos) << run.err;
    const std::vector<RecordedRequest> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // PictureOf only matches a body built with the second token, so the upload used the newer
    // login.
    EXPECT_FALSE(PictureOf(uploads[0], second).empty());
}

// Ctrl-C, SIGTERM, a hang-up and Ctrl-\ alike.
TEST_F(FacebookUploadProgram, ASignalDuringAnUploadCancelsIt)
{
    // Pictures are made once, outside the loop, because copy_file will not overwrite them.
    const std::vector<std::string> pictures{Picture("a.png"), Picture("b.png")};
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(number));
        // Each signal gets a new server whose upload answer is held back, so the transfer is still
        // open when the signal comes.
        StartServer(R"({"name":"Di"})", R"([{"hold":true}])");
        std::vector<std::string> args = Args(Navigations({{"login.serverRedirect", SuccessRedirect()}}), pictures);
        // The signal is sent once stderr shows the first picture starting.
        const ProgramRun run = RunProgramAndSignalOnCue(args, "a.png: starting", number);
        ExpectTokenHidden(run);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find("FacebookUpload: canceled"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("b.png: starting"), std::string::npos) << run.err;
        // The held upload may or may not have been recorded before the cancel.
        EXPECT_LE(Uploads().size(), 1u);
    }
}

// The profile is asked for on the loop that Ctrl-C is handled on; the server never
// answers, and the run must not wait for the network's time-out.
TEST_F(FacebookUploadProgram, CtrlCWhileTheProfileIsAwaitedCancelsAtOnce)
{
    m_server = std::make_unique<CRecordingHttpServer>(R"({"routes":{"/me":[{"hold":true}]}})");
    std::vector<std::string> args = Args(Navigations({{"login.serverRedirect", SuccessRedirect()}}), {Picture("a.png")});
    // stallSeconds is set to 30, so only a prompt cancel can keep the run short.
    args.insert(args.end() - 1, {"--set", "stallSeconds=30"});
    // The cue is the logged success address, which comes before the profile request that is left
    // unanswered.
    const ProgramRun run = RunProgramAndSignalOnCue(args, "URL " + Base() + "/connect/login_success", SIGINT);
    ExpectTokenHidden(run);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("FacebookUpload: canceled"), std::string::npos) << run.err;
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(FacebookUploadProgram, ReadsTheAddressTheBrowserEndsOnFromTheTerminal)
{
    StartServer(R"({"name":"Ed"})");
    const std::string input = m_folder.Path("typed.txt");
    std::ofstream(input) << SuccessRedirect() << "\r\n";
    std::vector<std::string> args = Args("", {Picture("a.png")});
    // Dropping --navigations and its file makes the program print the login address and read the
    // final address from standard input.
    args.erase(args.begin() + 1, args.begin() + 3);
    const ProgramRun run = RunProgram(args, m_folder.path().string(), input);
    ExpectTokenHidden(run);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Standard output holds only the login dialog address, with the server as its base and
    // redirect.
    EXPECT_EQ(Trimmed(run.out), Base() + "/dialog/oauth?response_type=token&display=popup&scope=user_about_me,"
                                         "publish_stream&client_id=207715832601398&redirect_uri=" +
                                         Base() + "/connect/login_success.html");
    EXPECT_EQ(Uploads().size(), 1u);

    // Pasted with blanks and tabs around it.
    std::ofstream(input) << " \t " << SuccessRedirect() << "\t \r\n";
    const ProgramRun padded = RunProgram(args, m_folder.path().string(), input);
    ExpectTokenHidden(padded);
    EXPECT_EQ(padded.exitCode, 0) << padded.err;
    // The server keeps counting across runs, so the second upload brings the total to 2.
    EXPECT_EQ(Uploads().size(), 2u);

    // Empty input gives no address and therefore no login.
    std::ofstream(input) << "";
    const ProgramRun nothingTyped = RunProgram(args, m_folder.path().string(), input);
    EXPECT_EQ(nothingTyped.exitCode, 2) << nothingTyped.err;
}

TEST_F(FacebookUploadProgram, WithoutPicturesTheUsageNamesTheCardsScanFolder)
{
    const std::string card = m_folder.Path("media/ann/SCAN CARD");
    std::filesystem::create_directories(card + "/DCIM/100_SCAN");
    const std::string table = m_folder.Path("mountinfo");
    std::ofstream(table) << "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         << "2 1 8:2 / " << m_folder.Path("media/ann/SCAN\\040CARD") << " rw - vfat /dev/sdb1 rw\n";
    const ProgramRun run = RunProgram({FACEBOOK_UPLOAD_PROGRAM, "--set", "mountTable=" + table, "--set",
                                       "mediaRoot=" + m_folder.path().string()},
                                      m_folder.path().string());
    // With no pictures, the usage error names the DCIM/100_SCAN folder found under the mounted
    // card.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.err.find("no pictures given"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The scanner card's scans are in " + card + "/DCIM/100_SCAN"), std::string::npos) << run.err;

    const ProgramRun badNavigations =
        RunProgram({FACEBOOK_UPLOAD_PROGRAM, "--navigations", m_folder.Path("missing.jsonl"), Picture("a.png")},
                   m_folder.path().string());
    EXPECT_EQ(badNavigations.exitCode, 64);
    // An unreadable navigations file is a usage error, not a login failure.
    EXPECT_NE(badNavigations.err.find("cannot read"), std::string::npos) << badNavigations.err;
}

}  // namespace

namespace {

TEST(FacebookUploadTimer, ChecksEveryTenthOfASecondFromTheStart)
{
    const std::vector<UploaderStep> expected = {{100, 2, 0}, {200, 0, 1}, {300, 2, 1}, {400, 3, 2}, {500, -1, 2}};
    // uploadPolicy for two pictures must give exactly these five steps, in this order, with the
    // first fields rising by 100.
    EXPECT_EQ(UploaderStepsOf(Morvel_Facebook_UploadAppDelegate::uploadPolicy(), 2), expected);
}

// `ulimit -u 1`, a user other than root: with no thread to read the terminal no login
// can come back, and with none for an upload the picture fails; why is said.
TEST_F(FacebookUploadProgram, WithoutAThreadToSpareWhatNeedsOneFailsSayingWhy)
{
    StartServer(R"({"name":"Ed"})");
    const std::string input = m_folder.Path("typed.txt");
    std::ofstream(input) << SuccessRedirect() << "\n";
    std::vector<std::string> typed = Args("", {Picture("a.png")});
    // Without --navigations, the address is read from the terminal, which needs a thread that the
    // process limit denies.
    typed.erase(typed.begin() + 1, typed.begin() + 3);
    const ProgramRun fromTerminal = RunProgram(UnderProcessLimit(1, typed), m_folder.path().string(), input);
    // No address means no login, hence exit 2 with the thread failure named.
    EXPECT_EQ(fromTerminal.exitCode, 2) << fromTerminal.err;
    EXPECT_NE(fromTerminal.err.find("FacebookUpload: cannot read the address: no thread could be started for it: "
                                    "Resource temporarily unavailable"),
              std::string::npos)
        << fromTerminal.err;

    const ProgramRun played = RunProgram(
        UnderProcessLimit(1, Args(Navigations({{"login.serverRedirect", SuccessRedirect()}}), {m_folder.Path("a.png")})),
        m_folder.path().string());
    ExpectTokenHidden(played);
    // Here the login succeeds from the navigations file, and only the upload needs a thread; the
    // picture fails, giving exit 1.
    EXPECT_EQ(played.exitCode, 1) << played.err;
    EXPECT_NE(played.err.find("a.png failed: no thread could be started for the transfer: Resource temporarily "
                              "unavailable"),
              std::string::npos)
        << played.err;
    // Neither run got a picture to the server.
    EXPECT_TRUE(Uploads().empty());
}

}  // namespace
