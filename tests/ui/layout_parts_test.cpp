// The layout skips scenes without an interface and tells the interface's classes apart by their
// descriptions: an interface that appears later is laid out all the same, and searches keep finding exactly
// the components they found before.
#include "platform/physics.h"
#include "ui/ui_fixture.h"

using namespace kestrin;
using namespace kestrin::testing;

TEST(UiLayout, AnInterfaceAddedToASceneWithoutOneIsLaidOutFromTheNextFrame) {
    UiScreen s({1280, 720, "Desktop1280x720"}, "");
    GameObject* crowd = s.w().Create("Crowd member");
    s.w().Add<BoxCollider>(crowd);
    s.w().Step();
    const int before = UiPartCount::live();

    GameObject* root = s.w().Create("Canvas");
    s.w().Add<Canvas>(root);
    GameObject* panel = s.w().Create("Panel", Vector3(0), root);
    auto* rt = s.w().Add<RectTransform>(panel);
    rt->sizeDelta = {200, 100};
    s.w().Add<Button>(panel);
    // A rect under a plain object (no canvas above it) takes the default scale and the whole screen.
    GameObject* loose = s.w().Create("Loose", Vector3(0), crowd);
    s.w().Add<RectTransform>(loose)->anchorMin = {0, 0};
    EXPECT_EQ(UiPartCount::live(), before + 3);
    s.w().Step();

    EXPECT_EQ(rt->screenRect(), Vector4(540, 310, 200, 100));
    auto* looseRect = loose->GetComponent<RectTransform>();
    // Its anchors span the top left quarter of the screen, its size adds 100 x 100 around the pivot.
    EXPECT_EQ(looseRect->screenRect(), Vector4(-50, -50, 740, 460));
    // The button is a target: a finger at its centre lands on it and selects it.
    s.Tap({640, 360});
    EXPECT_EQ(s.engine().ui().selected(), panel);

    Destroy(root);
    Destroy(loose);
    s.w().Step();
    EXPECT_EQ(UiPartCount::live(), before);
}

// The layout walks only the hierarchies that hold an interface, and finds them again when one changes: a rect
// given to an object of another hierarchy, or a canvas put under a plain object, is laid out the next frame.
TEST(UiLayout, AnInterfaceMovedOrAddedUnderOtherObjectsIsLaidOutFromTheNextFrame) {
    UiScreen s({1280, 720, "Desktop1280x720"}, "");
    GameObject* canvas = s.w().Create("Canvas");
    s.w().Add<Canvas>(canvas);
    GameObject* level = s.w().Create("Level");
    GameObject* prop = s.w().Create("Prop", Vector3(0), level);
    s.w().Step();

    // A button on an object of the level's hierarchy, which had no interface until now.
    auto* rt = s.w().Add<RectTransform>(prop);
    rt->sizeDelta = {200, 100};
    s.w().Add<Button>(prop);
    s.w().Step();
    EXPECT_EQ(rt->screenRect(), Vector4(540, 310, 200, 100));
    s.Tap({640, 360});
    EXPECT_EQ(s.engine().ui().selected(), prop);

    // Moved under the canvas, it takes the canvas's rect; moved back, the level's again.
    rt->anchoredPosition = {0, 0};
    prop->transform().SetParent(&canvas->transform(), false);
    s.w().Step();
    EXPECT_EQ(rt->screenRect(), Vector4(540, 310, 200, 100));
    prop->transform().SetParent(&level->transform(), false);
    rt->anchoredPosition = {-300, 0};
    s.w().Step();
    EXPECT_EQ(rt->screenRect(), Vector4(240, 310, 200, 100));

    // The canvas put under a plain root: that root's hierarchy is walked from then on.
    GameObject* holder = s.w().Create("Holder");
    GameObject* panel = s.w().Create("Panel", Vector3(0), canvas);
    auto* prt = s.w().Add<RectTransform>(panel);
    prt->anchoredPosition = {300, 0};
    s.w().Step();
    canvas->transform().SetParent(&holder->transform(), false);
    prt->anchoredPosition = {400, 0};
    s.w().Step();
    EXPECT_EQ(prt->screenRect(), Vector4(990, 310, 100, 100));
}

TEST(ComponentSearch, AFinalClassIsFoundByItsDescriptionAmongOthers) {
    World w;
    GameObject* g = w.Create("Mixed");
    auto* box = w.Add<BoxCollider>(g);
    auto* image = w.Add<Image>(g);
    auto* button = w.Add<Button>(g);
    auto* first = w.Add<RectTransform>(g);
    auto* second = w.Add<RectTransform>(g);
    w.Step();
    // Final classes (by description) and classes with subclasses (by cast) side by side.
    EXPECT_EQ(g->GetComponent<RectTransform>(), first);
    EXPECT_EQ(g->GetComponent<Image>(), image);
    EXPECT_EQ(g->GetComponent<Canvas>(), nullptr);
    EXPECT_EQ(g->GetComponent<Selectable>(), button);
    EXPECT_EQ(g->GetComponent<Collider>(), box);
    std::vector<RectTransform*> rects;
    g->GetComponents(rects);
    EXPECT_EQ(rects, (std::vector<RectTransform*>{first, second}));
    // Destroyed at the end of the frame: found until then, the next one after.
    Destroy(first);
    EXPECT_EQ(g->GetComponent<RectTransform>(), first);
    w.Step();
    EXPECT_EQ(g->GetComponent<RectTransform>(), second);
    EXPECT_EQ(g->GetComponentInParent<Image>(), image);
}

// Two canvases with a button at the same place: the later object's is laid out over the earlier one's (the
// drawing follows the same order) and takes the tap, until the earlier canvas's sorting order rises above it;
// equal orders keep the objects' order.
TEST(UiLayout, ACanvasWithAHigherSortingOrderIsDrawnOverAndTappedBeforeTheOthers) {
    UiScreen s({1280, 720, "Desktop1280x720"}, "");
    GameObject* buttons[2] = {};
    Canvas* canvases[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject* root = s.w().Create(i == 0 ? "Pause" : "Code panel");
        canvases[i] = s.w().Add<Canvas>(root);
        buttons[i] = s.w().Create(i == 0 ? "Resume" : "Skip", Vector3(0), root);
        s.w().Add<RectTransform>(buttons[i])->sizeDelta = {200, 100};
        s.w().Add<Button>(buttons[i]);
    }
    s.w().Step();
    s.Tap({640, 360});
    EXPECT_EQ(s.engine().ui().selected(), buttons[1]);

    canvases[0]->sortingOrder = 10;
    s.w().Step();
    s.Tap({640, 360});
    EXPECT_EQ(s.engine().ui().selected(), buttons[0]);

    canvases[1]->sortingOrder = 10;
    s.w().Step();
    s.Tap({640, 360});
    EXPECT_EQ(s.engine().ui().selected(), buttons[1]);
}
