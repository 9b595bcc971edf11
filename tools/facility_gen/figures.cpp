// Articulated figures for the player's body, the civilians and the enemies: primitive limbs hung from joint
// pivots that the FigureRig component turns.
#include "builder.h"
#include "content.h"

namespace facility_gen {

namespace {

// Turns a table of character figures into one JSON fragment of scene objects. Figure runs once per
// row and appends a root under the owning character, then a tree of empty joint pivots with
// primitive meshes hung from them. The root's FigureRig component names the pivots by id, and so
// do the parent fields, so a suffix changed in one place has to change in the others. The rows
// share one vector, and its text is made once, after the last figure.
struct FigureDef {
    std::string id;    // id suffix: fg_<id>
    std::string owner; // the character object the figure belongs to
    // Negative values lower the feet: the player's origin is 0.96 above them, the other figures'
    // 0.1.
    double rootY;      // the figure's feet from the owner's origin (an agent stands on the navigation mesh,
                       // a cell height above the floor)
    double scale;
    // body colours the torso and upper arms, limbs the hips, forearms and legs, skin the skull,
    // neck and hands. Feet and blade have fixed colours in Figure.
    std::array<double, 4> body, limbs, skin;
    std::string speedParameter;
    double speedScale;
    // Empty leaves the key out of the rig; the same holds for attacks and deathShownBy.
    std::string runParameter;
    double runSpeed;
    std::vector<std::string> attacks;
    // An object's id, not a parameter name: Figure wraps it in Ref.
    std::string deathShownBy;
    // Also covers the torso, neck and upper arms; forearms, hands, hips and legs keep the default
    // mode.
    bool firstPerson; // the player's own head only casts its shadow
    bool blade;
};

// The id is not checked here, so a misspelt one goes into the fragment unnoticed.
J Ref(const std::string& object) { return {{"object", object}}; }

J Renderer(const std::string& mesh, const std::array<double, 4>& color, const char* castMode = nullptr) {
    J r = {
        {"type", "MeshRenderer"}, {"mesh", mesh}, {"texture", "textures/cloth.png"}, {"color", Rgba(color)}};
    // Without a castMode the key is absent rather than null.
    if (castMode) r["shadowCastingMode"] = castMode;
    return r;
}

// Proportions of a figure 1.75 m tall at scale 1.
constexpr double kHip = 0.92, kThigh = 0.45, kShin = 0.44, kUpperArm = 0.3, kForearm = 0.28;

// Pivots carry no scale and meshes have no children, so stretching a limb's mesh cannot distort
// the joints below it. Parents are appended before their children.
void Figure(std::vector<J>& out, const FigureDef& f) {
    // Every id starts with this prefix, so two rows must not share an id.
    const std::string p = "fg_" + f.id;
    // The returned reference points into out and may dangle after the next push_back, so finish
    // with it before adding another object.
    auto obj = [&](const std::string& id, const std::string& name, const std::string& parent, const J& pos,
                   J comps = J::array()) -> J& {
        J o;
        o["id"] = p + id;
        o["name"] = name;
        o["parent"] = parent;
        o["position"] = pos;
        o["components"] = std::move(comps);
        out.push_back(std::move(o));
        return out.back();
    };
    auto mesh = [&](const std::string& id, const std::string& parent, const J& pos, const J& scale,
                    const std::string& shape, const std::array<double, 4>& color,
                    const char* cast = nullptr) {
        // substr(1) drops the leading underscore, so "_l_thigh" is named "l_thigh"; the id must
        // not be empty.
        J& o = obj(id, id.substr(1), parent, pos, J::array({Renderer(shape, color, cast)}));
        o["scale"] = scale;
    };
    const char* headCast = f.firstPerson ? "ShadowsOnly" : nullptr;

    // The pivots do not exist yet; the references are plain id strings, so this order works.
    J rig = {{"type", "FigureRig"},
             {"Anim", {{"object", f.owner}, {"component", "Animator"}}},
             {"speedParameter", f.speedParameter},
             {"speedScale", f.speedScale},
             {"runSpeed", f.runSpeed},
             {"pelvis", Ref(p + "_pelvis")},
             {"spine", Ref(p + "_spine")},
             {"head", Ref(p + "_head")},
             {"leftShoulder", Ref(p + "_l_shoulder")},
             {"leftElbow", Ref(p + "_l_elbow")},
             {"rightShoulder", Ref(p + "_r_shoulder")},
             {"rightElbow", Ref(p + "_r_elbow")},
             {"leftHip", Ref(p + "_l_hip")},
             {"leftKnee", Ref(p + "_l_knee")},
             {"rightHip", Ref(p + "_r_hip")},
             {"rightKnee", Ref(p + "_r_knee")},
             {"forearmLength", kForearm},
             {"shinLength", kShin}};
    if (!f.runParameter.empty()) rig["runParameter"] = f.runParameter;
    if (!f.attacks.empty()) rig["attackParameters"] = f.attacks;
    if (!f.deathShownBy.empty()) rig["deathShownBy"] = Ref(f.deathShownBy);
    // The empty suffix makes the root's id equal p, which the pelvis then names as its parent.
    J& root = obj("", "Figure", f.owner, V3(0, f.rootY, 0), J::array({rig}));
    root["name"] = f.id + " figure";
    // Scaling the root enlarges pivot offsets and meshes together: 1.2 makes the 1.75 m figure 2.1
    // m tall.
    if (f.scale != 1) root["scale"] = V3(f.scale, f.scale, f.scale);

    obj("_pelvis", "Pelvis", p, V3(0, kHip, 0));
    mesh("_hips_mesh", p + "_pelvis", V3(0, 0.02, 0), V3(0.34, 0.16, 0.2), "box", f.limbs);
    obj("_spine", "Spine", p + "_pelvis", V3(0, 0.06, 0));
    mesh("_torso", p + "_spine", V3(0, 0.27, 0), V3(0.38, 0.46, 0.22), "box", f.body, headCast);
    // The skull is centred on this pivot, 0.92 + 0.06 + 0.66 = 1.64 above the root, while the neck
    // hangs from the spine and stays still when the head turns.
    obj("_head", "Head", p + "_spine", V3(0, 0.66, 0));
    mesh("_skull", p + "_head", V3(0, 0.0, 0), V3(0.23, 0.26, 0.24), "sphere", f.skin, headCast);
    mesh("_neck", p + "_spine", V3(0, 0.53, 0), V3(0.09, 0.05, 0.09), "cylinder", f.skin, headCast);
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? -1 : 1;
        const std::string l = side == 0 ? "_l" : "_r";
        obj(l + "_shoulder", side == 0 ? "Left shoulder" : "Right shoulder", p + "_spine",
            V3(0.245 * s, 0.47, 0));
        // Shifting the mesh down by half the bone puts its top at the joint: the upper arm is
        // centred at -0.15 and the elbow pivot sits at its end, -0.3.
        mesh(l + "_upper_arm", p + l + "_shoulder", V3(0, -kUpperArm / 2, 0), V3(0.1, kUpperArm / 2, 0.1),
             "capsule", f.body, headCast);
        obj(l + "_elbow", side == 0 ? "Left elbow" : "Right elbow", p + l + "_shoulder",
            V3(0, -kUpperArm, 0));
        mesh(l + "_forearm", p + l + "_elbow", V3(0, -kForearm / 2, 0), V3(0.085, kForearm / 2, 0.085),
             "capsule", f.limbs);
        // There is no wrist pivot, so the hand, and the blade with it, follows the forearm.
        mesh(l + "_hand", p + l + "_elbow", V3(0, -kForearm, 0), V3(0.08, 0.1, 0.05), "sphere", f.skin);
        if (f.blade && side == 1)
            mesh("_blade", p + l + "_elbow", V3(0, -kForearm - 0.05, 0.3), V3(0.03, 0.06, 0.65), "box",
                 {0.7, 0.72, 0.75, 1});
        obj(l + "_hip", side == 0 ? "Left hip" : "Right hip", p + "_pelvis", V3(0.1 * s, 0, 0));
        mesh(l + "_thigh", p + l + "_hip", V3(0, -kThigh / 2, 0), V3(0.14, kThigh / 2, 0.14), "capsule",
             f.limbs);
        obj(l + "_knee", side == 0 ? "Left knee" : "Right knee", p + l + "_hip", V3(0, -kThigh, 0));
        mesh(l + "_shin", p + l + "_knee", V3(0, -kShin / 2, 0), V3(0.11, kShin / 2, 0.11), "capsule",
             f.limbs);
        // Hung from the knee, as there is no ankle pivot. Its centre is 0.92 - 0.45 - 0.42 = 0.05
        // above the root, which leaves the 0.07 high box just clear of the ground.
        mesh(l + "_foot", p + l + "_knee", V3(0, -kShin + 0.02, 0.06), V3(0.11, 0.07, 0.25), "box",
             {0.12, 0.11, 0.1, 1});
    }
}

} // namespace

std::vector<OutFile> Figures() {
    // Rows are filled by position, so they must follow FigureDef's field order; swapping the two
    // closing bools would still compile.
    const FigureDef figures[] = {
        {"player",
         "pl_player",
         -0.96,
         1,
         {0.25, 0.3, 0.28, 1},
         {0.2, 0.22, 0.24, 1},
         {0.85, 0.7, 0.6, 1},
         "Forward",
         3,
         "Run",
         5,
         {},
         "pr_black_screen",
         true,
         false},
        {"monster",
         "ch_monster",
         -0.1,
         1.2,
         {0.3, 0.22, 0.22, 1},
         {0.22, 0.18, 0.18, 1},
         {0.55, 0.5, 0.45, 1},
         "Speed",
         1,
         "",
         3.5,
         {"Attack_1", "Attack_2", "Attack_3"},
         "",
         false,
         false},
        {"technician",
         "ch_civ_a",
         -0.1,
         1,
         {0.92, 0.93, 0.95, 1},
         {0.3, 0.32, 0.4, 1},
         {0.9, 0.75, 0.62, 1},
         "Walk",
         1.5,
         "",
         2.3,
         {},
         "ch_civ_a_blood",
         false,
         false},
        {"janitor",
         "ch_civ_b",
         -0.1,
         1,
         {0.2, 0.35, 0.6, 1},
         {0.2, 0.3, 0.5, 1},
         {0.7, 0.55, 0.45, 1},
         "Walk",
         1.5,
         "",
         2.3,
         {},
         "ch_civ_b_blood",
         false,
         false},
        {"guard",
         "ch_guard",
         -0.1,
         1.05,
         {0.18, 0.2, 0.22, 1},
         {0.12, 0.13, 0.14, 1},
         {0.3, 0.3, 0.32, 1},
         "Walk",
         1,
         "",
         2.5,
         {"Attacking"},
         "",
         false,
         true},
    };
    std::vector<J> objects;
    for (auto& f : figures)
        Figure(objects, f);
    return {{"scenes/facility/figures.json", FragmentText(objects)}};
}

} // namespace facility_gen
