// The in-app browser against a local server: a page fetched and shown as text with its title
// and pictures, the addresses it refuses, the failures it tells apart, the certificates it
// trusts, and a screen closed while its page comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LocalizedStringTable.h"
#include "services/WebImageManager.h"
#include "services/WebPageFetcher.h"
#include "support/FakeServer.h"
#include "support/Screenshots.h"
#include "support/TestCertificate.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/AttributedLabel.h"
#include "ui/AttributedLabelDelegate.h"
#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"
#include "ui/NSTextAttachment.h"
#include "ui/ScreenOutline.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"
#include "ui/WebBrowserViewController.h"
#include "ui/WebPageView.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::FakeServer;
using BrowserState = WebBrowserViewController::State;

// The body goes out byte for byte as given, under a UTF-8 HTML content type. A test that sends
// another encoding overwrites contentType on the returned answer before routing it.
FakeResponse pageAnswer(std::string html, int status = 200) {
    FakeResponse answer;
    answer.status = status;
    answer.body = std::move(html);
    answer.contentType = "text/html; charset=utf-8";
    return answer;
}

class WebBrowserTest : public testing::WorldTest {
protected:
    // The window and the stack exist by the time this body runs, since their default initializers
    // run first. The window is made visible here so that pushed browsers are on a live screen.
    WebBrowserTest() {
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
    }

    std::string url(const std::string& path) const { return server.baseURL() + path; }

    // The load starts before the push, and a single turn of the loop follows. A refused address
    // has therefore already failed on return, while a fetched one is still Loading and needs
    // settled().
    std::shared_ptr<WebBrowserViewController> open(const std::string& address) {
        auto browser = std::make_shared<WebBrowserViewController>();
        browser->loadURL(address);
        stack->pushViewController(browser, false);
        world.loop().pump();
        return browser;
    }

    // Failure counts as settled too, so callers check for Loaded afterwards. The result is false
    // if the wait ends with the page still loading, hence the ASSERT_TRUE around each call.
    bool settled(const WebBrowserViewController& browser) {
        return world.runUntil([&] { return browser.state() != BrowserState::Loading; });
    }

    // A finger on the first link of the page's paragraph that holds `text`.
    static void tapLinkIn(WebBrowserViewController& browser, const std::string& text) {
        // Finds the label by its text and hands its first link to the label's delegate directly,
        // with no touch or hit test involved. Without a match the test is marked failed but goes
        // on.
        for (const auto& label : browser.pageView()->paragraphLabels()) {
            if (label->attributedText()->string().find(text) != std::string::npos && !label->links().empty()) {
                // The call starts another load, which may replace the labels being walked, so the
                // loop is left right after it.
                label->delegate()->attributedLabelDidSelectLinkWithURL(label.get(), label->links().front().URL);
                return;
            }
        }
        ADD_FAILURE() << "no link in a paragraph with " << text;
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    // A plain controller sits at the bottom, so a browser is pushed above it and can be popped
    // again.
    std::shared_ptr<UINavigationController> stack =
        std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    FakeServer server;
};

TEST_F(WebBrowserTest, APageIsFetchedAndShownAsTextWithItsTitleItsWebPicturesAndItsLinks) {
    // The page mixes what should show with what should not: a script that sets another title, and
    // a picture with a file address beside one from the server.
    const std::string page =
        "<html><head><title>冬季徒步指南</title><script>document.title = 'x'</script></head><body>"
        "<h1>冬季徒步小贴士</h1><p>分层穿衣，出汗前先减一层；保温壶里装热水。</p>"
        "<p><img src=\"" + url("/trail.png") + "\" alt=\"山路\"><img src=\"file:///etc/passwd\" alt=\"[本地文件]\"></p>"
        "<ul><li>天黑得早，下午四点前开始下撤</li><li>结伴而行，不要独自进山</li></ul>"
        "<p><a href=\"" + url("/pages/gear.html") + "\">装备清单</a></p></body></html>";
    server.route("GET", "/pages/winter.html", pageAnswer(page));
    FakeResponse trail;
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::redBlueBitmap(300, 200));
    trail.body.assign(png.begin(), png.end());
    trail.contentType = "image/png";
    server.route("GET", "/trail.png", trail);
    server.route("GET", "/pages/gear.html", pageAnswer("<title>装备清单</title><p>头灯、冰爪、保温壶。</p>"));

    const auto browser = open(url("/pages/winter.html"));
    // The answer has to travel through the local server, so after the one loop turn in open() the
    // loading message is still up.
    EXPECT_EQ(browser->state(), BrowserState::Loading);
    EXPECT_EQ(browser->messageKey(), "WEB_BROWSER_LOADING");
    EXPECT_FALSE(browser->messageLabel()->isHidden());
    ASSERT_TRUE(settled(*browser));
    ASSERT_EQ(browser->state(), BrowserState::Loaded);
    EXPECT_EQ(browser->title(), "冬季徒步指南");
    EXPECT_TRUE(browser->messageLabel()->isHidden());
    EXPECT_FALSE(browser->pageView()->isHidden());
    // Blocks are joined by newlines and list items start with a bullet. The web picture leaves one
    // U+FFFC placeholder, the file picture is replaced by its alt text, and the script and title
    // add nothing.
    EXPECT_EQ(browser->pageView()->document().plainText(),
              "冬季徒步小贴士\n分层穿衣，出汗前先减一层；保温壶里装热水。\n\uFFFC[本地文件]\n"
              "\u2022 天黑得早，下午四点前开始下撤\n\u2022 结伴而行，不要独自进山\n装备清单");
    EXPECT_EQ(server.requests().front().headers.value("Accept"), "text/html,application/xhtml+xml");

    // Only the web picture loads; the outline lists it by what it tells the screen reader once
    // it came, as a person sees it come.
    const auto& pictures = browser->pageView()->document().pictures;
    // The file picture became plain text, so just the server's picture is left to load. This
    // reference points into the current document and is not used once the link below loads another
    // page.
    ASSERT_EQ(pictures.size(), 1u);
    const auto listed = [&] { return ScreenOutline::of(*window).text(); };
    // No loop turn runs between settling and this check, so the picture has not been set yet and
    // the outline must not list it.
    EXPECT_EQ(listed().find("picture \"山路\""), std::string::npos) << listed();
    ASSERT_TRUE(world.runUntil([&] { return pictures[0].attachment->image != nullptr; }));
    EXPECT_NE(listed().find("  picture \"山路\"\n"), std::string::npos) << listed();
    // Tests see string keys in place of texts by default, as the refused addresses below show; the
    // screenshot is drawn with the real texts.
    LocalizedStringTable::current().setShowsKeys(false);
    const auto drawn = testing::saveScreenshot(*window, "page");
    EXPECT_TRUE(drawn.showsText("分层穿衣，出汗前先减一层"));
    EXPECT_TRUE(drawn.showsText("结伴而行，不要独自进山"));

    tapLinkIn(*browser, "装备清单");
    // This wait works because the tap puts the browser back into Loading before it returns;
    // otherwise the first page's Loaded state would satisfy it at once.
    ASSERT_TRUE(settled(*browser));
    EXPECT_EQ(browser->URL(), url("/pages/gear.html"));
    EXPECT_EQ(browser->title(), "装备清单");
    EXPECT_EQ(browser->pageView()->document().plainText(), "头灯、冰爪、保温壶。");
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) {
        paths.push_back(request.method + " " + request.path);
    }
    // The full list in order also shows that the picture was fetched once and that nothing was
    // requested for the file address.
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /pages/winter.html", "GET /trail.png", "GET /pages/gear.html"}));
}

TEST_F(WebBrowserTest, AddressesOtherThanHttpAndHttpsAreRefusedWithoutARequest) {
    // Besides foreign schemes, the list has an address without a host, one without a scheme, an
    // empty one, and two on the fixture's own server with a raw space or newline, whose requests
    // would be counted below.
    for (const std::string& address :
         {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"), std::string("ftp://127.0.0.1/x"),
          std::string("tavrino://get/me?id=settings"), std::string("https://"), std::string("//127.0.0.1/x"),
          url("/a b"), url("/a\nb"), std::string("")}) {
        SCOPED_TRACE(address);
        const auto browser = open(address);
        // There is no wait here: the refusal must be in place when open() returns, not after a
        // failed fetch.
        EXPECT_EQ(browser->state(), BrowserState::Failed);
        EXPECT_EQ(browser->messageKey(), "WEB_BROWSER_NOT_WEB_ADDRESS");
        EXPECT_EQ(browser->messageLabel()->text(), "WEB_BROWSER_NOT_WEB_ADDRESS");
        EXPECT_TRUE(browser->pageView()->isHidden());
    }
    // One more turn gives a wrongly started request a chance to go out before the count is read.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 0u);
}

// Text outside ASCII in an address goes as its UTF-8 escapes, as a browser sends it.
TEST_F(WebBrowserTest, ChineseInAnAddressGoesEscaped) {
    // The route is registered by path alone, and the request's query is recorded separately.
    server.route("GET", "/search.html", pageAnswer("<title>搜索</title><p>结果</p>"));
    const auto browser = open(url("/search.html?q=冬季"));
    ASSERT_TRUE(settled(*browser));
    EXPECT_EQ(browser->state(), BrowserState::Loaded);
    ASSERT_EQ(server.requestCount(), 1u);
    // Each character becomes three escaped bytes: 冬 is E5 86 AC and 季 is E5 AD A3. The separators
    // stay as they are.
    EXPECT_EQ(server.requests().front().query, "q=%E5%86%AC%E5%AD%A3");
    // Escaping applies to the request; the browser still reports the address as it was given.
    EXPECT_EQ(browser->URL(), url("/search.html?q=冬季"));
}

// Each failure says what went wrong; the page stays empty and the bar keeps the address.
TEST_F(WebBrowserTest, AnOversizedOrBrokenAnswerFailsWithAClearMessage) {
    FakeResponse picture = testing::pictureAnswer(4, 4);
    // The letters alone fill the limit, and the seven bytes of the two tags push the body over it.
    FakeResponse oversized = pageAnswer("<p>" + std::string(WebPageFetcher::kMaxPageBytes, 'x') + "</p>");
    FakeResponse gzipped = oversized;
    // A run of one letter packs down to very little, so this answer is refused by its unpacked
    // size, not by the bytes sent.
    gzipped.gzip = true;
    std::string closedAddress;
    {
        // The server dies at the end of this scope, which leaves a well-formed address with nobody
        // listening on it.
        FakeServer gone;
        closedAddress = gone.baseURL() + "/page.html";
    }
    struct Case {
        const char* name;
        std::string address;
        // Without an answer no route is set, so the fixture's server has nothing at that path.
        std::optional<FakeResponse> answer;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"oversized", url("/big.html"), oversized, "WEB_BROWSER_PAGE_TOO_LARGE"},
        {"oversized once unpacked", url("/packed.html"), gzipped, "WEB_BROWSER_PAGE_TOO_LARGE"},
        {"not a page", url("/picture.png"), picture, "WEB_BROWSER_NOT_A_PAGE"},
        {"server error", url("/error.html"), pageAnswer("<p>oops</p>", 500), "WEB_BROWSER_BAD_STATUS"},
        {"not found", url("/missing.html"), std::nullopt, "WEB_BROWSER_BAD_STATUS"},
        {"no server", closedAddress, std::nullopt, "WEB_BROWSER_UNREACHABLE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer) {
            // Routes take a path, so the base URL is cut off the front. The closed server's
            // address has a different base, but it carries no answer and never gets here.
            server.route("GET", c.address.substr(server.baseURL().size()), *c.answer);
        }
        const auto browser = open(c.address);
        ASSERT_TRUE(settled(*browser));
        EXPECT_EQ(browser->state(), BrowserState::Failed);
        EXPECT_EQ(browser->messageKey(), c.key);
        EXPECT_FALSE(browser->messageLabel()->isHidden());
        EXPECT_TRUE(browser->pageView()->isHidden());
        // Nothing of the refused answer reached the page view, not even an empty string.
        EXPECT_FALSE(browser->pageView()->loadedHTML().has_value());
        EXPECT_EQ(browser->title(), c.address);
    }
}

// Pictures that arrive together are laid out in one go, and only the paragraphs that hold them
// are measured again: a page of many pictures costs in proportion to its pictures, not to its
// pictures times its paragraphs.
TEST_F(WebBrowserTest, ArrivingPicturesMeasureOnlyTheirParagraphsOnceABatch) {
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(testing::redBlueBitmap(60, 30));
    const std::shared_ptr<UIImage> picture = UIImage::imageWithData(png);
    FakeResponse download;
    download.body.assign(png.begin(), png.end());
    download.contentType = "image/png";
    constexpr std::size_t kTextParagraphs = 200;
    constexpr std::size_t kKeptTogether = 30;  // in one paragraph
    constexpr std::size_t kKeptApart = 30;     // a paragraph each
    constexpr std::size_t kDownloaded = 4;     // a paragraph each
    std::string html;
    for (std::size_t i = 0; i < kTextParagraphs; ++i) {
        html += "<p>第" + std::to_string(i) + "段：分层穿衣，出汗前先减一层；保温壶里装热水。</p>";
    }
    const auto keptPicture = [&](std::size_t i) {
        const std::string address = "https://pictures.example/kept/" + std::to_string(i) + ".png";
        // The picture is put in the cache before the page is loaded, so the page finds it in
        // memory and the example host is not contacted.
        WebImageManager::sharedInstance().saveImageToCache(picture, png, address);
        return "<img src=\"" + address + "\">";
    };
    html += "<p>合影";
    for (std::size_t i = 0; i < kKeptTogether; ++i) {
        html += keptPicture(i);
    }
    html += "</p>";
    // Numbering goes on from 30 to 59, so these addresses differ from those of the shared
    // paragraph and each has its own cache entry.
    for (std::size_t i = kKeptTogether; i < kKeptTogether + kKeptApart; ++i) {
        html += "<p>照片" + keptPicture(i) + "</p>";
    }
    for (std::size_t i = 0; i < kDownloaded; ++i) {
        const std::string path = "/downloaded/" + std::to_string(i) + ".png";
        server.route("GET", path, download);
        html += "<p><img src=\"" + url(path) + "\"></p>";
    }

    // The page view is used directly, without a browser or a page fetch, so the counts below come
    // from this one load.
    const auto page = std::make_shared<WebPageView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(page);
    page->loadHTMLString(html);
    // 200 text paragraphs, 1 with the shared pictures, 30 with one kept picture and 4 with one
    // download make 235.
    const std::size_t paragraphs = kTextParagraphs + 1 + kKeptApart + kDownloaded;
    ASSERT_EQ(page->paragraphLabels().size(), paragraphs);
    EXPECT_EQ(page->paragraphMeasurements(), paragraphs);
    // The kept pictures came at once, from memory: one layout, their paragraphs once each.
    world.loop().pump();
    // The 30 pictures in one paragraph cost one measurement together, and the 30 apart cost one
    // each: 235 + 1 + 30 = 266.
    EXPECT_EQ(page->paragraphMeasurements(), paragraphs + 1 + kKeptApart);
    const auto& pictures = page->document().pictures;
    ASSERT_TRUE(world.runUntil([&] {
        return std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.attachment->image; });
    }));
    // The images may be set before the layout they call for has run, so the loop turns once more
    // before counting.
    world.loop().pump();
    // Each download has its own paragraph, so the total is 266 + 4 = 270 however the four arrivals
    // are grouped.
    EXPECT_EQ(page->paragraphMeasurements(), paragraphs + 1 + kKeptApart + kDownloaded);

    // Each paragraph stands as high as its text with its pictures, below the one before.
    double y = WebPageView::kPageInset;
    // Rebuilds the expected layout from the top inset down, measuring each text afresh at its
    // label's width with no height limit. A paragraph left at its old height after a picture came
    // would fail here.
    for (const auto& label : page->paragraphLabels()) {
        const CGRect frame = label->frame();
        EXPECT_EQ(frame.origin.y, y);
        EXPECT_EQ(frame.size.height, AttributedLabel::sizeThatFitsAttributedString(
                                         *label->attributedText(), CGSizeMake(frame.size.width, CGFLOAT_MAX), 0)
                                         .height);
        y = CGRectGetMaxY(frame) + WebPageView::kParagraphSpacing;
    }
    // Index 201 is the first paragraph with a single kept picture, after 200 of text and the
    // shared one; it must be at least as high as the 30-point picture.
    EXPECT_GE(page->paragraphLabels()[kTextParagraphs + 1]->frame().size.height, 30);
    // After the loop, y includes a spacing below the last paragraph, so that is taken off and the
    // bottom inset added.
    EXPECT_EQ(page->contentSize().height, y - WebPageView::kParagraphSpacing + WebPageView::kPageInset);
}

// A page in GBK, Big5 or UTF-16 reads as its characters, whether its answer, its <meta> or its
// byte order mark tells the encoding.
TEST_F(WebBrowserTest, APageIsReadInTheEncodingItDeclares) {
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        std::string title;
        std::string text;
    };
    // FF FE marks little-endian UTF-16, so the loop writes the low byte of each unit first: 你,
    // U+4F60, goes out as 60 4F.
    std::string utf16Page = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"<title>你好</title><p>世界</p>")) {
        utf16Page += static_cast<char>(unit & 0xFF);
        utf16Page += static_cast<char>(unit >> 8);
    }
    // The last case declares UTF-8 in its answer while its body starts with a UTF-16 mark, so it
    // also checks that the mark wins over the answer's charset.
    const Case cases[] = {
        // 课程 and 高等数学 in GBK.
        {"the answer's charset", "text/html; charset=\"GBK\"",
         "<title>\xBF\xCE\xB3\xCC</title><p>\xB8\xDF\xB5\xC8\xCA\xFD\xD1\xA7</p>", "课程", "高等数学"},
        // 臺灣 and 繁體中文 in Big5.
        {"the page's meta", "text/html",
         "<meta charset=\"big5\"><title>\xBB\x4F\xC6\x57</title><p>\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5</p>", "臺灣",
         "繁體中文"},
        {"a byte order mark", "text/html; charset=utf-8", utf16Page, "你好", "世界"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeResponse answer = pageAnswer(c.body);
        answer.contentType = c.contentType;
        // The case's position in the array, 0 to 2, gives each page its own path.
        const std::string path = "/encoded/" + std::to_string(&c - cases) + ".html";
        server.route("GET", path, answer);
        const auto browser = open(url(path));
        ASSERT_TRUE(settled(*browser));
        ASSERT_EQ(browser->state(), BrowserState::Loaded);
        EXPECT_EQ(browser->title(), c.title);
        EXPECT_EQ(browser->pageView()->document().plainText(), c.text);
    }
}

// A private server's pages open only once its certificate authority is trusted, as the API's
// is; never without a check.
TEST_F(WebBrowserTest, APrivateServersPagesNeedItsCertificateAuthority) {
    // Declared before the server that uses it, so it outlives that server.
    testing::TestCertificate certificate;
    FakeServer privateServer(certificate);
    privateServer.route("GET", "/page.html", pageAnswer("<title>私有页面</title><p>你好</p>"));
    const std::string address = privateServer.baseURL() + "/page.html";
    // Over plain HTTP no certificate would be checked and the rest would prove nothing.
    ASSERT_EQ(address.rfind("https://", 0), 0u);

    // The refusal has to be tried first, because the authority is then set on the shared fetcher
    // and holds for later fetches.
    const auto untrusted = open(address);
    ASSERT_TRUE(settled(*untrusted));
    EXPECT_EQ(untrusted->messageKey(), "WEB_BROWSER_UNTRUSTED");

    WebPageFetcher::sharedInstance().setExtraCAFile(certificate.certificateFile());
    const auto trusted = open(address);
    ASSERT_TRUE(settled(*trusted));
    EXPECT_EQ(trusted->state(), BrowserState::Loaded);
    EXPECT_EQ(trusted->title(), "私有页面");
}

// The fetch holds the screen weakly: closed while its page comes, the screen goes at once, and
// the answer that comes later finds nobody. A newer address replaces one still coming.
TEST_F(WebBrowserTest, AScreenClosedWhileLoadingIsNotKeptAlive) {
    FakeResponse slow = pageAnswer("<title>慢</title><p>slow</p>");
    // The server keeps this answer back until release(), so the test decides when it comes.
    slow.held = true;
    server.route("GET", "/slow.html", slow);
    server.route("GET", "/fast.html", pageAnswer("<title>快</title><p>fast</p>"));

    auto browser = open(url("/slow.html"));
    // Waits until the request has reached the server, so the screen is closed with its fetch
    // really under way.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    const std::weak_ptr<WebBrowserViewController> watched = browser;
    stack->popViewControllerAnimated(false);
    // Gives the loop a turn to finish with the popped screen, so that the test's own pointer is
    // the last one when it is reset.
    world.loop().pump();
    browser.reset();
    // Checked before the release, so it is not the arriving answer that frees the screen.
    EXPECT_TRUE(watched.expired());
    server.release();

    const auto replaced = open(url("/slow.html"));
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 2; }));
    // The same browser gets a second address while the first is still held, so only the fast page
    // can settle it.
    replaced->loadURL(url("/fast.html"));
    ASSERT_TRUE(settled(*replaced));
    EXPECT_EQ(replaced->title(), "快");
    // Now the older answer may go out, after the newer page is shown; the title and text must stay
    // those of the fast page.
    server.release();
    world.loop().pump();
    EXPECT_EQ(replaced->title(), "快");
    EXPECT_EQ(replaced->pageView()->document().plainText(), "fast");
}

}  // namespace
}  // namespace quelto
