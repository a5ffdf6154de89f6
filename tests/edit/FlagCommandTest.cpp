#include "EditTestSupport.h"

#include "edit/EditCommand.h"
#include "edit/EffectManager.h"
#include "edit/Group.h"

namespace {

using namespace EditTest;
using Edit::EditCommand;
using Edit::ObjectRef;

class FlagCommandTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        Edit::EditService::acquire();
        service = Edit::EditService::get();
        bindTestRegistry();
        service->hooks.isCtrlHeld = [this] { return ctrl; };
    }
    void TearDown() override
    {
        Edit::EditService::release();
        ModelTest::TearDown();
    }
    Edit::Scene& scene() { return *service->getCurrentScene(); }
    ObjectRef place(const char16_t* effect, int layer, int start, int end)
    {
        Edit::UpdateSection section;
        service->beginEdit(section);
        section.rebuildScene = true;
        return scene().createObjectWithEffect(effect, layer, start, end);
    }
    void select(std::initializer_list<ObjectRef> objects)
    {
        scene().selection.clear();
        for (auto& o : objects)
            scene().selection.add(o, scene());
    }
    Edit::EditService* service = nullptr;
    bool ctrl = false;
};

TEST_F(FlagCommandTest, GroupingNeedsTwoSelectedAndMovesMembersOut)
{
    auto a = place(kImage, 0, 0, 9);
    auto b = place(kImage, 1, 0, 9);
    auto c = place(kImage, 2, 0, 9);
    auto d = place(kImage, 3, 0, 9);
    FilesTest::LogCatcher log;
    select({a});
    EditCommand::setGroup();
    EXPECT_TRUE(log.of("INFO").empty());
    select({a, b});
    EditCommand::setGroup();
    select({c, d});
    EditCommand::setGroup();
    auto old = a->group;
    select({a, c});
    EditCommand::setGroup();
    EXPECT_EQ(a->group, c->group);
    EXPECT_EQ(b->group, old);
    EXPECT_EQ(old->members.size(), 1u);
    select({});
    scene().focusObject.reset();
    EditCommand::clearGroup();
    EXPECT_TRUE(a->group);
    service->getUndoService()->undo();
    EXPECT_EQ(a->group, old);
}

TEST_F(FlagCommandTest, EnableAndLockFollowTheObjectKind)
{
    auto media = place(kImage, 0, 0, 9);
    auto filters = place(kBlur, 1, 0, 9);
    Edit::EffectManager::setFilterEffect(*filters, Undo::effectAccess().findEffect(kBlur));
    auto other = place(kImage, 2, 0, 9);
    select({media, filters});
    EditCommand::setEnableObject(media, false);
    EXPECT_TRUE(media->effects[0]->disabled);
    EXPECT_FALSE(filters->effects[0]->disabled);
    ctrl = true;
    EditCommand::setEnableObject(media, false);
    EXPECT_TRUE(filters->effects[0]->disabled && filters->effects[1]->disabled);
    EXPECT_FALSE(media->effects[1]->disabled);
    EXPECT_FALSE(other->effects[0]->disabled);

    EditCommand::setLockEffect(other, other->effects[0], true);
    EXPECT_TRUE(other->effects[1]->locked);
    EditCommand::setEnableCameraObject(other, false);
    EditCommand::setEnableClippingObject(other, true);
    EXPECT_FALSE(other->camera);
    EditCommand::setEnableCameraObject(other, true);
    EXPECT_TRUE(other->camera);
    EXPECT_FALSE(other->clipping);
    EditCommand::setEnableCameraObject(other, false);
    EXPECT_FALSE(other->clipping);
}

TEST_F(FlagCommandTest, LayerTogglesAndControlReach)
{
    scene().currentLayer = 7; // beyond the layers: the last one
    place(kImage, 2, 0, 9);
    EditCommand::toggleLayerLock();
    EXPECT_TRUE(scene().getLayerEntry(2).layer->lock);
    service->getUndoService()->undo();
    EXPECT_FALSE(scene().getLayerEntry(2).layer->lock);

    auto control = place(kGroup, 0, 0, 9);
    auto target = place(kImage, 4, 0, 9);
    select({control, target});
    EditCommand::adjustLayerRange();
    EXPECT_EQ(static_cast<GroupControl&>(*control->effects[0]).range.value, 4);
    EXPECT_EQ(scene().getLayerEntry(0).ranges.front().span, 4);
}

} // namespace

namespace {

TEST_F(FlagCommandTest, ScenesFromDroppedFiles)
{
    Undo::effectAccess().getInputEffectName = [](std::u16string_view path) -> std::u16string {
        return path.ends_with(u".wav") || path.ends_with(u".svg") ? kSound : u"";
    };
    service->hooks.probeMedia = [](const std::u16string& path) -> std::optional<Edit::EditService::MediaInfo> {
        if (path.ends_with(u"broken.wav"))
            return std::nullopt;
        Edit::EditService::MediaInfo info;
        info.audio = true;
        info.audioRate = 22050;
        return info;
    };
    EXPECT_FALSE(service->createSceneFromFile(u"/x/notes.txt"));
    EXPECT_FALSE(service->createSceneFromFile(u"/x/broken.wav"));
    EXPECT_EQ(service->getProject().scenes.size(), 1u);
    ASSERT_TRUE(service->createSceneFromFile(u"/x/voice.wav"));
    auto& scene = *service->getCurrentScene();
    EXPECT_EQ(scene.name, u"voice");
    EXPECT_EQ(scene.width, 32);
    EXPECT_EQ(scene.videoRate, 1);
    EXPECT_EQ(scene.audioRate, 22050);
    ASSERT_EQ(scene.getLayerEntry(0).objects.size(), 1u);
    ASSERT_TRUE(service->createSceneFromFile(u"/x/shape.svg"));
    EXPECT_EQ(service->getCurrentScene()->width, 256);
}

} // namespace
