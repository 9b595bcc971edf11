/*
 * Declares the components that move the game to another scene or end it. Cargar and CargarJuego
 * pair a Comenzar call with a Cargando sequence and keep a shared handle on their background load,
 * while the timed components hold a delay and the trigger ones react to a collider entering.
 * CargarJuego and RecargarPorTiempo start from the same preference key, which is what ties the two
 * together.
 */
#pragma once
// Moving between scenes: loaders with a loading bar and a delay screen, timed loads and reloads, an immediate
// loader, the end-of-level volume and quit. Scene names always go through the engine's scene catalogue.
#include "platform/engine.h"
#include "progress/pref_keys.h"

#include <memory>
#include <string>

namespace kestrin {

// The forward declaration is enough for the handles below, since a shared_ptr member may point to
// an incomplete type.
class AsyncOperation;
class Image;

class Cargar : public Component {
    KESTRIN_COMPONENT(Cargar)
  public:
    Ref<Image> Imagen;
    float DelayTime = 3;
    Ref<GameObject> MainObject;
    Ref<GameObject> DelayScreen;
    Ref<GameObject> LoadingScreen;

    void Comenzar(std::string escena);
    // The name is passed by value, so the sequence does not depend on the caller's string
    // outliving the call.
    Sequence Cargando(std::string escena);
    void Validate(LevelWarnings& w) const override;

    // The background load in progress, if any (for inspection).
    const std::shared_ptr<AsyncOperation>& operation() const { return op_; }

  private:
    // Null until a load is assigned, so a caller of operation() must test it before use.
    std::shared_ptr<AsyncOperation> op_;
};

class CargarJuego : public Component {
    KESTRIN_COMPONENT(CargarJuego)
  public:
    std::string Key = prefkeys::kScene;
    std::string Valor;
    std::string UltimaPartida;
    Ref<Image> Imagen;
    float DelayTime = 3;
    Ref<GameObject> MainObject;
    Ref<GameObject> DelayScreen;
    Ref<GameObject> LoadingScreen;

    void Start() override;
    void Comenzar();
    Sequence Cargando(std::string escena);
    void Validate(LevelWarnings& w) const override;

    const std::shared_ptr<AsyncOperation>& operation() const { return op_; }

  private:
    std::shared_ptr<AsyncOperation> op_;
};

class CargarPorTiempo : public Component {
    KESTRIN_COMPONENT(CargarPorTiempo)
  public:
    std::string SceneTo;
    float Timer = 0;
    void Start() override;
    void Cargar();
    void Validate(LevelWarnings& w) const override;
};

class RecargarPorTiempo : public Component {
    KESTRIN_COMPONENT(RecargarPorTiempo)
  public:
    // Has the same default as CargarJuego::Key; changing only one of them makes the two use
    // different stored entries.
    std::string Key = prefkeys::kScene;
    std::string SceneTo;
    float Tiempo = 3;
    void Awake() override;
    void Start() override;
    void Recargar();
};

class SimpleLoader : public Component {
    KESTRIN_COMPONENT(SimpleLoader)
  public:
    void Cargar(std::string Name);
};

class FinishScene : public Component {
    KESTRIN_COMPONENT(FinishScene)
  public:
    std::string TagTo = "Player";
    Ref<GameObject> FadeOut;
    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class Salir : public Component {
    KESTRIN_COMPONENT(Salir)
  public:
    void Saliendo();
    void OnTriggerEnter(Collider& other) override;
};

} // namespace kestrin
