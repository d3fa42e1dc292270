// The sample service takes every kind of file the app uploads, from the sample user and from an
// account signed up while it runs, through the app's own two-step upload, and serves each back
// with its media type, also under a thumbnail's address.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "sample-service/SampleMedia.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

class SampleUploadsTest : public testing::SampleServiceTest {
protected:
    // A GET of `url` as the image downloader makes it: the body and its media type.
    std::pair<std::optional<std::string>, std::string> fetch(const std::string& url) {
        std::optional<std::string> body;
        std::string type;
        bool done = false;
        HTTPClient client;
        client.setExtraCAFile(certificate.certificateFile());
        client.send(
            HTTPMethod::GET, url, nullptr,
            [&](const HTTPResponse& response) {
                body = response.text;
                type = response.headers.value("Content-Type");
                done = true;
            },
            [&](const HTTPResponse&, const HTTPError&) { done = true; });
        EXPECT_TRUE(world.runUntil([&] { return done; }));
        return {body, type};
    }

    void signUpAndSignIn(const std::string& phone) {
        const auto made = call<QVTokenResponse>({.method = HTTPMethod::POST,
                                                 .url = NetWorkCore::urlWithPath("/account/register/"),
                                                 .parameters = {{"account", phone},
                                                                {"password", QVUtils::stringMD5("newpass9")},
                                                                {"code", "123456"},
                                                                {"nickname", "阿明"},
                                                                {"type", "1"},
                                                                {"secret", true}},
                                                 .preset = NetWorkPreset::JSON,
                                                 .networkCheck = NetworkCheck::None});
        ASSERT_TRUE(made.success && made.response->data);
        signIn(*made.response->data->token_type, *made.response->data->access_token);
    }
};

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(SampleUploadsTest, PicturesAndClipsOfEveryAccountAreStoredAndServedBack) {
    const std::string jpeg = textOf(ImageCodec::encodeJPEG(testing::noiseBitmap(640, 480), 0.9));
    const std::string png = textOf(ImageCodec::encodePNG(testing::redBlueBitmap(120, 80)));
    const std::optional<SampleMedia::File> clip = SampleMedia::make("voice-3s.amr");
    ASSERT_TRUE(clip);
    const struct {
        const char* name;
        std::string bytes;
        const char* type;
    } files[] = {{"photo.jpg", jpeg, "image/jpeg"}, {"avatar.png", png, "image/png"}, {"note.amr", clip->bytes, "audio/amr"}};

    signInAsSampleUser();
    for (const bool newAccount : {false, true}) {
        if (newAccount) {
            signUpAndSignIn("13900139001");
        }
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(file.name) + (newAccount ? " of a new account" : " of the sample user"));
            const std::optional<std::string> url = upload(file.name, file.bytes, file.type);
            ASSERT_TRUE(url);
            EXPECT_TRUE(url->starts_with(service.baseURL() + "/upload/")) << *url;
            EXPECT_EQ(fetch(*url), std::make_pair(std::optional(file.bytes), std::string(file.type)));
            // A list asks for a thumbnail; the whole file answers.
            EXPECT_EQ(fetch(*url + "@120w_120h_100q_1e_1x_1o.jpeg").first, file.bytes);
        }
    }
    // A kind the app never uploads is refused.
    EXPECT_FALSE(upload("clip.gif", "GIF89a", "image/gif"));
}

}  // namespace
}  // namespace quelto
