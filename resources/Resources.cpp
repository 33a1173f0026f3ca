// The pictures live in the Qt resources attached to this library.
namespace tavrel {
void LinkResources() {}
} // namespace tavrel
