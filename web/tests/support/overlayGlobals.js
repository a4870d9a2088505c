// happy-dom lacks two browser objects that the framework's overlays use for positioning.
globalThis.visualViewport ??= new EventTarget()
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
}
