#pragma once
// The save of veldor-host, the DXF and then its SVG picture, timed in each run: the whole save is the
// benchmark's time, and its counters give both parts and their ratio.

#include "host/Host.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>

#include <chrono>
#include <stdexcept>

// Saves Base.dxf and Base.svg; gives the seconds the DXF took.
inline double SaveWhole(const automation::Variant& doc, const QString& base)
{
    QString error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!host::SaveDxf(doc.ToDispatch(), base + QStringLiteral(".dxf"), &error))
        throw std::runtime_error(error.toStdString());
    const auto t1 = std::chrono::steady_clock::now();
    if (!host::SaveSvg(doc.ToDispatch(), base + QStringLiteral(".svg"), &error))
        throw std::runtime_error(error.toStdString());
    return std::chrono::duration<double>(t1 - t0).count();
}

inline void RemoveWholeSave(const QString& base)
{
    QFile::remove(base + QStringLiteral(".dxf"));
    QFile::remove(base + QStringLiteral(".svg"));
}

inline void TimeWholeSave(benchmark::State& state, const automation::Variant& doc, const QString& base)
{
    double dxf = 0, whole = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        dxf += SaveWhole(doc, base);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        whole += t;
        state.SetIterationTime(t);
    }
    RemoveWholeSave(base);
    const double runs = double(state.iterations());
    state.counters["dxf_ms"] = dxf / runs * 1e3;
    state.counters["whole_ms"] = whole / runs * 1e3;
    state.counters["ratio"] = whole / dxf; // target: at most 2
}
