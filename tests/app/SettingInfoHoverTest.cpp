// The information the settings window shows while the mouse rests on an effect's file row
// (the scene row of a scene object), inside the program's own start-up: what each input,
// script-file effect and filter says about its media, and nothing from file rows of
// effects that have nothing to tell.
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <string>

#include "app/ProjectText.h"
#include "app/SettingProgramFixture.h"
#include "app/TrustedScript.h"
#include "component/EffectItemFileControl.h"
#include "component/EffectItemSceneControl.h"
#include "platform/ui/InputMessage.h"
#include "window/ToolTips.h"

namespace {

class SettingInfoHover : public SettingTest::SettingProgram {
protected:
    // The row of the focused object's block bound to the item of this name in the effect at
    // this place of the object's chain.
    static Component::EffectItemBaseControl& rowOf(const Edit::ObjectRef& object, size_t effect,
        std::u16string_view name)
    {
        const Effect::EffectItem* item = object->effects.at(effect)->findItem(name);
        for (const auto& block : settings().blockList())
            if (auto* row = block->findItemControl(item))
                return *row;
        throw std::runtime_error("no such row");
    }
    // The pointer comes from elsewhere and rests on the row's value; the tooltip's text, or
    // empty when none shows.
    static std::u16string hoverText(const Edit::ObjectRef& object, size_t effect, std::u16string_view name)
    {
        focusObject(object);
        Window::ToolTips::hide();
        const auto& row = rowOf(object, effect, name);
        QWidget* target = row.window->widget();
        const int top = target == widget() ? menuBar() : 0;
        const QPointF p(row.fullRect.x + row.labelWidth + 2 * row.margin + 8,
            row.fullRect.y + row.fullRect.height / 2 + top);
        for (const QPointF& at : {QPointF(1, 1), p}) {
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            settle();
        }
        // The pointer rests: the hover the window's timer sends, without waiting for it.
        Platform::InputMessage hover;
        hover.kind = Platform::InputKind::MouseHover;
        Window::WindowMouseService::get()->dispatchMessage(row.window, hover);
        const std::u16string text = Window::ToolTips::isVisible() ? Window::ToolTips::shownText() : u"";
        Window::ToolTips::hide();
        return text;
    }
    static std::string utf8(const std::u16string& text) { return System::WideToUtf8(text); }
};

TEST_F(SettingInfoHover, EachInputTellsAboutItsMediaOnItsRow)
{
    using TestSupport::object;
    const auto& dir = makeFolder();
    const std::string wav = (dir / "tone.wav").string();
    TestSupport::writeSine(dir / "tone.wav", 1);
    const std::string png = (dir / "dot.png").string();
    QImage picture(8, 6, QImage::Format_RGBA8888);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    const std::string model = (dir / "ship.obj").string();
    TestSupport::TrustedScript script("Pick.anm2", "--file:\n--track0:量,0,100,50\n");

    std::string nested = object(6, 0, 0, 59, {"図形\n図形の種類=四角形", "標準描画"});
    nested.insert(nested.find("layer="), "scene=1\n");
    runProject(TestSupport::sceneHeader(640, 360)
            + "[scene.1]\nscene=1\nname=穴\nvideo.width=200\nvideo.height=100\nvideo.rate=30\nvideo.scale=1\n"
              "audio.rate=48000\n"
            + object(0, 0, 0, 29, {"音声ファイル\nファイル=" + wav, "音声再生"})
            + object(1, 1, 0, 29, {"画像ファイル\nファイル=" + png, "標準描画"})
            + object(2, 2, 0, 29, {"シーン\nシーン=1", "標準描画"})
            + object(3, 3, 0, 29, {"モデルファイル\nファイル=" + model, "標準描画"})
            + object(4, 4, 0, 29, {"音声波形表示\nファイル=" + wav, "標準描画"})
            + object(5, 5, 0, 29, {"図形\n図形の種類=四角形", "標準描画", "Pick\nファイル=" + png})
            + object(7, 6, 0, 29, {"図形\n図形の種類=四角形", "標準描画", "縁取り\nパターン画像=" + png})
            + object(8, 7, 0, 29, {"動画ファイル\nファイル=" + (dir / "gone.avi").string(), "標準描画"})
            + nested,
        [&] {
            // Tall enough for the rows of a filter below an input and its output.
            widget()->resize(1280, 1500);
            Window::WindowService::get()->resizeToClient();
            settle();
            const std::u16string audioHead = System::Utf8ToWide(wav)
                + u"\nTotalTime: 00:00:01\nAudio: 48khz / 2ch / PCM16bit\nPlugin: ";
            const std::u16string audio = hoverText(at(0), 0, u"ファイル");
            EXPECT_EQ(audio.substr(0, audioHead.size()), audioHead) << utf8(audio);
            EXPECT_GT(audio.size(), audioHead.size()) << "the reader's name";

            const std::u16string imageHead = System::Utf8ToWide(png) + u"\nImage: 8 x 6 \nPlugin: ";
            const std::u16string image = hoverText(at(1), 0, u"ファイル");
            EXPECT_EQ(image.substr(0, imageHead.size()), imageHead) << utf8(image);
            EXPECT_GT(image.size(), imageHead.size()) << "the reader's name";

            EXPECT_EQ(utf8(hoverText(at(2), 0, u"シーン")),
                "穴\nTotalTime: 00:00:02\nVideo: 200 x 100 / 30fps\nAudio: 48khz\n");
            EXPECT_EQ(utf8(hoverText(at(3), 0, u"ファイル")), model) << "a model tells its path alone";

            const std::u16string wave = hoverText(at(4), 0, u"ファイル");
            EXPECT_EQ(wave.substr(0, audioHead.size()), audioHead) << utf8(wave);

            ASSERT_EQ(at(5)->effects.size(), 3u) << "the script filter is registered";
            EXPECT_EQ(utf8(hoverText(at(5), 2, u"ファイル")), png) << "a script's file tells its path alone";

            EXPECT_EQ(utf8(hoverText(at(7), 0, u"ファイル")), (dir / "gone.avi").string())
                << "a movie no reader opens tells its path alone";

            // A filter's pattern file is no media of the object: its row tells nothing.
            EXPECT_EQ(utf8(hoverText(at(6), 2, u"パターン画像")), "");
        });
}

} // namespace
