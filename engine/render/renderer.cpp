// Placeholder until the renderer lands.
namespace engine {}
