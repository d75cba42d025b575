#pragma once
// Module state that outlives every module stop. A library's exit handlers destroy its static objects
// before its destructor functions run, and the module stops run from such a function; state that a
// stop still touches is therefore built in place and never destroyed. Its contents are released by
// the stop itself.

template <class T> union Lasting {
    constexpr Lasting() : value() {}
    ~Lasting() {}
    T value;
};
