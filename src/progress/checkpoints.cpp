#include "progress/checkpoints.h"

#include "platform/level.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scenes.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE_RECORD(CheckPoint::Posicion,
                        ({KESTRIN_FIELD(CheckPoint::Posicion, Pos), KESTRIN_FIELD(CheckPoint::Posicion, KPX),
                          KESTRIN_FIELD(CheckPoint::Posicion, KPY), KESTRIN_FIELD(CheckPoint::Posicion, KPZ),
                          KESTRIN_FIELD(CheckPoint::Posicion, VPX), KESTRIN_FIELD(CheckPoint::Posicion, VPY),
                          KESTRIN_FIELD(CheckPoint::Posicion, VPZ)}))
KESTRIN_DESCRIBE_RECORD(CheckPoint::Rotacion,
                        ({KESTRIN_FIELD(CheckPoint::Rotacion, Rot), KESTRIN_FIELD(CheckPoint::Rotacion, KRX),
                          KESTRIN_FIELD(CheckPoint::Rotacion, KRY), KESTRIN_FIELD(CheckPoint::Rotacion, KRZ),
                          KESTRIN_FIELD(CheckPoint::Rotacion, KRW), KESTRIN_FIELD(CheckPoint::Rotacion, VRX),
                          KESTRIN_FIELD(CheckPoint::Rotacion, VRY), KESTRIN_FIELD(CheckPoint::Rotacion, VRZ),
                          KESTRIN_FIELD(CheckPoint::Rotacion, VRW)}))
KESTRIN_DESCRIBE(CheckPoint, "",
                 ({KESTRIN_FIELD(CheckPoint, ScreenSave), KESTRIN_FIELD(CheckPoint, Ubicacion),
                   KESTRIN_FIELD(CheckPoint, Rotar)}),
                 ({KESTRIN_OP(CheckPoint, Guardar), KESTRIN_OP(CheckPoint, SetScreen)}))
KESTRIN_DESCRIBE(SaveGame, "", ({KESTRIN_FIELD(SaveGame, Key)}), ({}))
KESTRIN_DESCRIBE(NewGameDeletePrefs, "", ({KESTRIN_FIELD(NewGameDeletePrefs, Keys)}),
                 ({KESTRIN_OP(NewGameDeletePrefs, NewGame)}))
KESTRIN_DESCRIBE(ActiveByConditionIfSaveKey, "",
                 ({KESTRIN_FIELD(ActiveByConditionIfSaveKey, Key),
                   KESTRIN_FIELD(ActiveByConditionIfSaveKey, Valor),
                   KESTRIN_FIELD(ActiveByConditionIfSaveKey, Target)}),
                 ({}))
KESTRIN_DESCRIBE(SaveGizmo, "", ({KESTRIN_FIELD(SaveGizmo, ColorDe), KESTRIN_FIELD(SaveGizmo, ShowIcon3D)}),
                 ({}))

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Where(const Component& c) { return c.ClassName() + " on \"" + c.gameObject().name + "\""; }

} // namespace

// ---- CheckPoint ----

void CheckPoint::Start() {
    Transform& t = transform();
    const Vector3 placed = t.position();
    const Quaternion placedRot = t.rotation();

    // The current pose is the default of every read, so an empty store leaves the body where the level put
    // it.
    Ubicacion.VPX = PlayerPrefs::GetFloat(Ubicacion.KPX, placed.x);
    Ubicacion.VPY = PlayerPrefs::GetFloat(Ubicacion.KPY, placed.y);
    Ubicacion.VPZ = PlayerPrefs::GetFloat(Ubicacion.KPZ, placed.z);
    Ubicacion.Pos = Vector3(Ubicacion.VPX, Ubicacion.VPY, Ubicacion.VPZ);

    Rotar.VRX = PlayerPrefs::GetFloat(Rotar.KRX, placedRot.x);
    Rotar.VRY = PlayerPrefs::GetFloat(Rotar.KRY, placedRot.y);
    Rotar.VRZ = PlayerPrefs::GetFloat(Rotar.KRZ, placedRot.z);
    Rotar.VRW = PlayerPrefs::GetFloat(Rotar.KRW, placedRot.w);
    Rotar.Rot = Quaternion(Rotar.VRW, Rotar.VRX, Rotar.VRY, Rotar.VRZ);

    // A damaged store must not throw the body to infinity or give it a degenerate rotation: keep the placed
    // pose for the part that cannot be used.
    Vector3 pos = Ubicacion.Pos;
    if (!Finite(pos)) {
        Debug::LogWarning(Where(*this) + ": stored checkpoint position (" + Ubicacion.KPX + ", " +
                          Ubicacion.KPY + ", " + Ubicacion.KPZ +
                          ") is not a number; the body stays at its placed position");
        pos = placed;
    }
    Quaternion rot = Rotar.Rot;
    float len = std::sqrt(rot.x * rot.x + rot.y * rot.y + rot.z * rot.z + rot.w * rot.w);
    if (!std::isfinite(len) || len < 1e-3f) {
        Debug::LogWarning(Where(*this) + ": stored checkpoint rotation (" + Rotar.KRX + ", " + Rotar.KRY +
                          ", " + Rotar.KRZ + ", " + Rotar.KRW +
                          ") is not a usable rotation; the body keeps its placed rotation");
        rot = placedRot;
    } else if (std::fabs(len - 1.0f) > 1e-4f) {
        // Only a value that drifted is renormalised, so a pose read back unchanged stays bit for bit the
        // same.
        rot = Quaternion(rot.w / len, rot.x / len, rot.y / len, rot.z / len);
    }
    MoveBody(pos, rot);
}

void CheckPoint::MoveBody(const Vector3& p, const Quaternion& q) {
    Transform& t = transform();
    // Writing back an unchanged pose could still move it by a rounding step; leave what needs no change.
    const Quaternion now = t.rotation();
    if (q.x != now.x || q.y != now.y || q.z != now.z || q.w != now.w) t.SetRotation(q);
    if (p != t.position()) t.SetPosition(p);
    // The character body keeps its own copy of the pose; bring it along now rather than at the next move.
    if (auto* body = GetComponent<CharacterBody>()) body->Teleport(p);
}

void CheckPoint::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag("Chekpoint")) return;
    Guardar();
    SetScreen();
}

void CheckPoint::Guardar() {
    const Transform& t = transform();
    Ubicacion.Pos = t.position();
    Rotar.Rot = t.rotation();
    Ubicacion.VPX = Ubicacion.Pos.x;
    Ubicacion.VPY = Ubicacion.Pos.y;
    Ubicacion.VPZ = Ubicacion.Pos.z;
    PlayerPrefs::SetFloat(Ubicacion.KPX, Ubicacion.VPX);
    PlayerPrefs::SetFloat(Ubicacion.KPY, Ubicacion.VPY);
    PlayerPrefs::SetFloat(Ubicacion.KPZ, Ubicacion.VPZ);
    Rotar.VRX = Rotar.Rot.x;
    Rotar.VRY = Rotar.Rot.y;
    Rotar.VRZ = Rotar.Rot.z;
    Rotar.VRW = Rotar.Rot.w;
    PlayerPrefs::SetFloat(Rotar.KRX, Rotar.VRX);
    PlayerPrefs::SetFloat(Rotar.KRY, Rotar.VRY);
    PlayerPrefs::SetFloat(Rotar.KRZ, Rotar.VRZ);
    PlayerPrefs::SetFloat(Rotar.KRW, Rotar.VRW);
}

void CheckPoint::SetScreen() {
    GameObject* notice = ScreenSave.get();
    if (!notice) return;
    // The copy belongs to the scene; its own components decide how long it stays.
    Instantiate(*notice, Vector3(0), Quaternion(1, 0, 0, 0));
}

void CheckPoint::Validate(LevelWarnings& w) const {
    if (!ScreenSave) w.Empty("ScreenSave", "checkpoints save the pose but show no saving notice");
    const std::string* keys[] = {&Ubicacion.KPX, &Ubicacion.KPY, &Ubicacion.KPZ, &Rotar.KRX,
                                 &Rotar.KRY,     &Rotar.KRZ,     &Rotar.KRW};
    for (const std::string* k : keys)
        if (k->empty())
            w.Warn("Ubicacion/Rotar", "a checkpoint key is empty: that value is stored under \"\"");
}

// ---- SaveGame ----

void SaveGame::Start() {
    const std::string& scene = SceneManagement::ActiveSceneName();
    // A scene built without a name cannot be loaded again; storing "" would only lose the level to resume.
    if (scene.empty()) {
        Debug::LogWarning(Where(*this) + ": the active scene has no name; \"" + Key + "\" keeps \"" +
                          PlayerPrefs::GetString(Key, prefkeys::kMenuScene) + "\"");
        return;
    }
    PlayerPrefs::SetString(Key, scene);
}

void SaveGame::Validate(LevelWarnings& w) const {
    if (Key.empty()) w.Empty("Key", "the scene name is stored under \"\", which no loader reads by default");
}

// ---- NewGameDeletePrefs ----

void NewGameDeletePrefs::NewGame() {
    for (const std::string& k : Keys)
        PlayerPrefs::DeleteKey(k);
}

void NewGameDeletePrefs::Validate(LevelWarnings& w) const {
    if (Keys.empty()) w.Empty("Keys", "a new game deletes nothing and resumes the old checkpoint");
}

// ---- ActiveByConditionIfSaveKey ----

void ActiveByConditionIfSaveKey::Awake() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    if (GameObject* t = Target.get()) t->SetActive(Valor == 1);
}

void ActiveByConditionIfSaveKey::Validate(LevelWarnings& w) const {
    if (!Target) w.Empty("Target", "the flag is read but nothing is shown or hidden");
}

} // namespace kestrin
