#include "backends/imgui/imgui_inspector.h"
#include "backends/imgui/imgui_draw_list.h"

#include "backends/sdl/sdl_window.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/inspector.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace kestrin {

namespace {

using Json = nlohmann::json;

// The key that opens and closes the inspector, as the input facility names it.
constexpr const char* kToggleKey = "f1";

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string Numbers(const float* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? ", " : "") + Number(v[i]);
    return s + "]";
}

// Reads up to n numbers of a JSON array (a vector, a colour); the rest stay as they are.
void ReadNumbers(const Json& j, float* out, int n) {
    if (!j.is_array()) return;
    for (int i = 0; i < n && i < static_cast<int>(j.size()); ++i)
        if (j[static_cast<std::size_t>(i)].is_number()) out[i] = j[static_cast<std::size_t>(i)].get<float>();
}

// What the drawing asks to change; made after the windows are drawn, so that no edit (a component enabled,
// an object switched on, with whatever their steps do) changes the scene while it is being listed.
struct Edit {
    enum class Kind { Field, Enabled, Active, Position, Rotation, Scale } kind = Kind::Field;
    Ref<Component> component;
    Ref<GameObject> object;
    std::string path, json;
    bool on = false;
    Vector3 v{0};
};

class ImGuiInspector final : public FrameOverlay {
  public:
    ImGuiInspector(SdlWindowBackend* window, const ImGuiInspectorOptions& o)
        : window_(window), fontBytes_(o.fontBytes) {
        model_.open = o.open;
        model_.selected = o.select;
        model_.engine = o.engine;
        IMGUI_CHECKVERSION();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr; // nothing written beside the game
        io.LogFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w = 0.92f;
        if (!fontBytes_.empty()) {
            // The atlas reads the bytes where they are, and they live as long as the inspector.
            ImFontConfig font;
            font.FontDataOwnedByAtlas = false;
            io.Fonts->AddFontFromMemoryTTF(fontBytes_.data(), static_cast<int>(fontBytes_.size()), 16.0f,
                                           &font, io.Fonts->GetGlyphRangesCyrillic());
        }
        if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
        atlas_.width = w;
        atlas_.height = h;
        atlas_.coverage.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        atlas_.version = 1;
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
        if (window_ && window_->nativeWindow()) {
            sdl_ = ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_->nativeWindow()), nullptr);
            // The window may outlive the inspector (the engine ends its window first, but an overlay can be
            // replaced): the hook does nothing once the inspector is gone.
            if (sdl_)
                window_->SetEventHook([this, alive = std::weak_ptr<char>(alive_)](const void* e) {
                    return !alive.expired() && OnEvent(*static_cast<const SDL_Event*>(e));
                });
        }
    }

    ~ImGuiInspector() override {
        alive_.reset();
        ImGui::SetCurrentContext(context_);
        if (sdl_) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context_);
    }

    bool wantsPointer() const override { return model_.open && sdl_; }

    void Build(int width, int height, OverlayList& out) override {
        if (!model_.engine) return;
        Engine& engine = *model_.engine;
        if (engine.input().GetKeyDown(kToggleKey)) model_.open = !model_.open;
        if (!model_.open || width <= 0 || height <= 0) return;
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        if (sdl_) {
            ImGui_ImplSDL2_NewFrame();
            // The pointer where its last event put it: SDL's own state does not follow events that were
            // queued rather than made by the device, and ImGui's backend reads it only with keyboard focus.
            if (mouseSeen_) io.MousePos = mouse_;
        } else {
            io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
            io.DisplayFramebufferScale = ImVec2(1, 1);
            io.DeltaTime = engine.unscaledDeltaTime() > 0 ? engine.unscaledDeltaTime() : 1.0f / 60.0f;
        }
        ImGui::NewFrame();
        DrawScene(engine, io.DisplaySize);
        DrawSelected(engine, io.DisplaySize);
        ImGui::Render();
        ConvertDrawData(*ImGui::GetDrawData(), atlas_, out);
        ApplyEdits();
    }

  private:
    // Events reach ImGui only while it is open (closed, nothing would take them off its queue); the game
    // loses those ImGui wants. Releases always reach the game too, so that no key or button sticks, and the
    // toggle key is the game's, so the inspector closes whatever has the keyboard.
    bool OnEvent(const SDL_Event& e) {
        if (!model_.open) return false;
        ImGui::SetCurrentContext(context_);
        ImGui_ImplSDL2_ProcessEvent(&e);
        const ImGuiIO& io = ImGui::GetIO();
        if (e.type == SDL_MOUSEMOTION) {
            mouse_ = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            mouseSeen_ = true;
        } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            mouse_ = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            mouseSeen_ = true;
        }
        switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
            return io.WantCaptureKeyboard && e.key.keysym.sym != SDLK_F1;
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
        }
    }

    void DrawScene(Engine& engine, const ImVec2& display) {
        objects_ = Inspector::Objects(engine);
        if (!Find(model_.selected)) {
            // The main camera's object, else the first, so that the inspector never opens on nothing.
            Camera* cam = Camera::main();
            model_.selected = cam ? cam->gameObject().id() : objects_.empty() ? "" : objects_.front().id;
            reveal_ = true;
        }
        if (reveal_) {
            // An object chosen for the user (at the start, or after its own went away) is shown in its place.
            reveal_ = false;
            scrollToSelected_ = true;
            if (const InspectorObject* o = Find(model_.selected); o && o->object)
                for (Transform* p = o->object->transform().parent(); p; p = p->parent())
                    expanded_.insert(p->gameObject().id());
        }
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(std::min(320.0f, display.x * 0.3f), display.y - 16),
                                 ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Scene")) {
            ImGui::TextDisabled("%zu objects  (F1 closes)", objects_.size());
            ImGui::Separator();
            // Only the rows under open parents, and of those only the ones in view are drawn: a scene of ten
            // thousand objects costs what a screenful does.
            visible_.clear();
            int skipBelow = INT_MAX;
            for (std::size_t i = 0; i < objects_.size(); ++i) {
                const InspectorObject& o = objects_[i];
                if (o.depth > skipBelow) continue;
                skipBelow = o.hasChildren && !expanded_.count(o.id) ? o.depth : INT_MAX;
                visible_.push_back(i);
            }
            if (scrollToSelected_) {
                scrollToSelected_ = false;
                for (std::size_t r = 0; r < visible_.size(); ++r)
                    if (objects_[visible_[r]].id == model_.selected)
                        ImGui::SetScrollY(static_cast<float>(r) * ImGui::GetTextLineHeightWithSpacing());
            }
            const float indent = ImGui::GetStyle().IndentSpacing;
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(visible_.size()));
            while (clipper.Step()) {
                for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                    const InspectorObject& o = objects_[visible_[static_cast<std::size_t>(r)]];
                    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow |
                                               ImGuiTreeNodeFlags_SpanAvailWidth |
                                               ImGuiTreeNodeFlags_NoTreePushOnOpen;
                    if (!o.hasChildren) flags |= ImGuiTreeNodeFlags_Leaf;
                    if (o.id == model_.selected) flags |= ImGuiTreeNodeFlags_Selected;
                    if (o.depth > 0) ImGui::Indent(indent * static_cast<float>(o.depth));
                    if (!o.activeInHierarchy)
                        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
                    if (o.hasChildren) ImGui::SetNextItemOpen(expanded_.count(o.id) > 0);
                    bool open = ImGui::TreeNodeEx(o.id.c_str(), flags, "%s", o.name.c_str());
                    if (!o.activeInHierarchy) ImGui::PopStyleColor();
                    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) model_.selected = o.id;
                    if (o.hasChildren && open != (expanded_.count(o.id) > 0)) {
                        if (open)
                            expanded_.insert(o.id);
                        else
                            expanded_.erase(o.id);
                    }
                    if (o.depth > 0) ImGui::Unindent(indent * static_cast<float>(o.depth));
                }
            }
        }
        ImGui::End();
    }

    const InspectorObject* Find(const std::string& id) const {
        for (auto& o : objects_)
            if (o.id == id) return &o;
        return nullptr;
    }

    void DrawSelected(Engine&, const ImVec2& display) {
        const InspectorObject* sel = Find(model_.selected);
        GameObject* g = sel ? sel->object.get() : nullptr;
        float w = std::min(480.0f, display.x * 0.45f);
        ImGui::SetNextWindowPos(ImVec2(display.x - w - 8, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(w, display.y - 16), ImGuiCond_FirstUseEver);
        if (ImGui::Begin("Inspector") && g) {
            bool active = g->activeSelf();
            if (ImGui::Checkbox("##active", &active))
                edits_.push_back({Edit::Kind::Active, {}, Ref<GameObject>(g), "", "", active});
            ImGui::SameLine();
            ImGui::Text("%s", g->name.c_str());
            ImGui::TextDisabled("id \"%s\"  tag %s  layer %d%s", g->id().c_str(), g->tag().c_str(), g->layer,
                                g->isStatic ? "  static" : "");
            DrawTransform(*g);
            if (!model_.lastError.empty()) {
                ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 0.45f, 0.4f, 1));
                ImGui::TextWrapped("%s", model_.lastError.c_str());
                ImGui::PopStyleColor();
            }
            ImGui::Separator();
            std::vector<InspectorComponent> comps = Inspector::Components(*g);
            for (std::size_t ci = 0; ci < comps.size(); ++ci) {
                InspectorComponent& c = comps[ci];
                ImGui::PushID(static_cast<int>(ci));
                bool enabled = c.enabled;
                if (ImGui::Checkbox("##enabled", &enabled))
                    edits_.push_back({Edit::Kind::Enabled, c.component, {}, "", "", enabled});
                ImGui::SameLine();
                if (ImGui::CollapsingHeader(c.type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                    ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
                    for (const InspectorField& f : c.fields)
                        DrawField(c, f);
                    ImGui::PopItemWidth();
                }
                ImGui::PopID();
            }
        }
        ImGui::End();
    }

    // The object's own transform, local to its parent as a level file gives it (rotation in Euler degrees).
    void DrawTransform(GameObject& g) {
        if (!ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) return;
        ImGui::PushItemWidth(ImGui::GetContentRegionAvail().x * 0.55f);
        // Adding 0 shows a negative zero as 0.
        Vector3 p = g.transform().localPosition() + Vector3(0),
                e = g.transform().localEulerAngles() + Vector3(0), sc = g.transform().localScale();
        Ref<GameObject> ref(&g);
        if (ImGui::DragFloat3("position", &p.x, 0.01f, 0, 0, "%.3f"))
            edits_.push_back({Edit::Kind::Position, {}, ref, "", "", false, p});
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f, 0, 0, "%.1f"))
            edits_.push_back({Edit::Kind::Rotation, {}, ref, "", "", false, e});
        if (ImGui::DragFloat3("scale", &sc.x, 0.01f, 0, 0, "%.3f"))
            edits_.push_back({Edit::Kind::Scale, {}, ref, "", "", false, sc});
        ImGui::PopItemWidth();
    }

    void Queue(const InspectorComponent& c, const InspectorField& f, std::string json) {
        edits_.push_back({Edit::Kind::Field, c.component, {}, f.path, std::move(json), false});
    }

    // One row: a widget for the field's kind, every change handed back as the JSON a level file would hold.
    void DrawField(const InspectorComponent& c, const InspectorField& f) {
        ImGui::PushID(f.path.c_str());
        if (f.depth > 0) ImGui::Indent(14.0f * static_cast<float>(f.depth));
        Json v = Json::parse(f.value, nullptr, false);
        const char* label = f.label.c_str();
        switch (f.type->kind) {
        case TypeKind::Bool: {
            bool b = v.is_boolean() && v.get<bool>();
            if (ImGui::Checkbox(label, &b)) Queue(c, f, b ? "true" : "false");
            break;
        }
        case TypeKind::Int: {
            int i = v.is_number_integer() ? v.get<int>() : 0;
            if (ImGui::InputInt(label, &i)) Queue(c, f, std::to_string(i));
            break;
        }
        case TypeKind::Float: {
            float x = v.is_number() ? v.get<float>() : 0.0f;
            if (ImGui::DragFloat(label, &x, 0.01f * std::max(1.0f, std::abs(x)), 0, 0, "%.4g"))
                Queue(c, f, Number(x));
            break;
        }
        case TypeKind::Vec2:
        case TypeKind::Vec3:
        case TypeKind::Vec4: {
            int n = f.type->kind == TypeKind::Vec2 ? 2 : f.type->kind == TypeKind::Vec3 ? 3 : 4;
            float xs[4] = {0, 0, 0, 0};
            ReadNumbers(v, xs, n);
            if (ImGui::DragScalarN(label, ImGuiDataType_Float, xs, n, 0.01f, nullptr, nullptr, "%.3f"))
                Queue(c, f, Numbers(xs, n));
            break;
        }
        case TypeKind::Color: {
            float rgba[4] = {1, 1, 1, 1};
            ReadNumbers(v, rgba, 4);
            if (ImGui::ColorEdit4(label, rgba, ImGuiColorEditFlags_Float)) Queue(c, f, Numbers(rgba, 4));
            break;
        }
        case TypeKind::Quat: {
            // Shown and set as Euler angles in degrees, which a level file may hold for a rotation.
            float q[4] = {0, 0, 0, 1};
            ReadNumbers(v, q, 4);
            Vector3 e = EulerAngles(Quaternion(q[3], q[0], q[1], q[2]));
            float xs[3] = {e.x, e.y, e.z};
            if (ImGui::DragFloat3(label, xs, 0.5f, 0, 0, "%.1f")) Queue(c, f, Numbers(xs, 3));
            break;
        }
        case TypeKind::Enum: {
            std::string current = v.is_string() ? v.get<std::string>() : f.value;
            if (ImGui::BeginCombo(label, current.c_str())) {
                for (auto& en : *f.type->enumerators)
                    if (ImGui::Selectable(en.name, current == en.name)) Queue(c, f, Json(en.name).dump());
                ImGui::EndCombo();
            }
            break;
        }
        case TypeKind::String:
            TextRow(c, f, label, v.is_string() ? v.get<std::string>() : "", true);
            break;
        default:
            // References, assets, lists, records and bindings: their level-file JSON, applied on Enter.
            TextRow(c, f, label, f.value, false);
            break;
        }
        if (f.depth > 0) ImGui::Unindent(14.0f * static_cast<float>(f.depth));
        ImGui::PopID();
    }

    // A text box keeps what is being typed while it has the keyboard; Enter applies it.
    void TextRow(const InspectorComponent& c, const InspectorField& f, const char* label,
                 const std::string& shown, bool quote) {
        std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(c.component.get())) + "/" + f.path;
        std::string text = key == editKey_ ? editText_ : shown;
        bool enter = ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue);
        if (ImGui::IsItemActive()) {
            editKey_ = key;
            editText_ = text;
        } else if (editKey_ == key) {
            editKey_.clear();
        }
        if (enter) {
            Queue(c, f, quote ? Json(text).dump() : text);
            editKey_.clear();
        }
    }

    void ApplyEdits() {
        for (Edit& e : edits_) {
            switch (e.kind) {
            case Edit::Kind::Field:
                if (Component* c = e.component.get()) model_.Set(*c, e.path, e.json);
                break;
            case Edit::Kind::Enabled:
                if (Component* c = e.component.get()) model_.SetEnabled(*c, e.on);
                break;
            case Edit::Kind::Active:
                if (GameObject* g = e.object.get()) model_.SetActive(*g, e.on);
                break;
            case Edit::Kind::Position:
                if (GameObject* g = e.object.get()) g->transform().SetLocalPosition(e.v);
                break;
            case Edit::Kind::Rotation:
                if (GameObject* g = e.object.get()) g->transform().SetLocalEulerAngles(e.v);
                break;
            case Edit::Kind::Scale:
                if (GameObject* g = e.object.get()) g->transform().SetLocalScale(e.v);
                break;
            }
        }
        edits_.clear();
    }

    SdlWindowBackend* window_ = nullptr;
    std::string fontBytes_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    bool sdl_ = false;
    ImVec2 mouse_{0, 0};
    bool mouseSeen_ = false;
    ImGuiContext* context_ = nullptr;
    Inspector model_;
    UiAtlas atlas_;
    std::vector<InspectorObject> objects_;
    std::vector<std::size_t> visible_;
    bool reveal_ = true, scrollToSelected_ = false;
    std::unordered_set<std::string> expanded_; // ids of the objects whose children are shown
    std::vector<Edit> edits_;
    std::string editKey_, editText_;
};

} // namespace

std::unique_ptr<FrameOverlay> MakeImGuiInspector(SdlWindowBackend* window, const ImGuiInspectorOptions& o) {
    return std::make_unique<ImGuiInspector>(window, o);
}

} // namespace kestrin
