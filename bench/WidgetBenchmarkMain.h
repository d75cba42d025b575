// The main of a benchmark program that needs widgets: the offscreen platform unless the caller chose
// one, an application object for the run, and the library's modules started as the host's load would;
// a cold child (ColdRun.h) runs its one action after the same start.
#pragma once

#include "ColdRun.h"
#include "core/Veldor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

enum class BenchModules { None, Started };

inline int RunWidgetBenchmarks(int argc, char** argv, BenchModules Modules)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (Modules == BenchModules::Started)
        StartModules();
    if (int code = 0; cold::RunChild(argc, argv, code))
        return code;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
