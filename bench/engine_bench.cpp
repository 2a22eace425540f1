// The engine core's per-frame costs: a frame of many updating components, a signal to ten
// receivers, and many routines waiting on game time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

namespace {

class Spinner : public Engine::Component {
protected:
    void Update() override {
        Engine::Vector3 p = transform().LocalPosition();
        p.x += static_cast<float>(GetContext().GetTime().DeltaTime());
        transform().SetLocalPosition(p);
    }
};

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    TestSupport::HeadlessEngine ctx(1.0 / 60.0);
    for (int64_t i = 0; i < state.range(0); ++i)
        ctx->CreateGameObject("Object" + std::to_string(i)).AddComponent<Spinner>();
    ctx->Step();  // Start calls out of the way
    for (auto _ : state) ctx->Step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(0)->Arg(1000);

struct Ping {
    int value;
};

void BM_SignalToTenReceivers(benchmark::State& state) {
    Engine::SignalBus bus;
    int owners[10];
    int64_t sum = 0;
    for (int& owner : owners) bus.Subscribe<Ping>(&owner, [&sum](const Ping& p) { sum += p.value; });
    for (auto _ : state) {
        bus.Send(Ping{1});
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SignalToTenReceivers);

struct Receiver : Engine::IReceive<Ping> {
    int64_t sum = 0;
    void HandleSignal(const Ping& p) override { sum += p.value; }
};

void BM_SignalToTenInterfaceReceivers(benchmark::State& state) {
    Engine::SignalBus bus;
    Receiver receivers[10];
    for (Receiver& r : receivers) bus.Register<Ping>(r);
    for (auto _ : state) {
        bus.Send(Ping{1});
        benchmark::DoNotOptimize(receivers[0].sum);
    }
}
BENCHMARK(BM_SignalToTenInterfaceReceivers);

class Waiter : public Engine::Component {};

Engine::Routine WaitLong() {
    co_await Engine::WaitForSeconds(1e9);
}

// A frame with N routines waiting on game time that is far from due; compare N = 0 and 10,000.
void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    TestSupport::HeadlessEngine ctx(1.0 / 60.0);
    Waiter& host = ctx->CreateGameObject("Host").AddComponent<Waiter>();
    for (int64_t i = 0; i < state.range(0); ++i) host.StartRoutine(WaitLong());
    ctx->Step();
    for (auto _ : state) ctx->Step();
    state.counters["routines"] = static_cast<double>(ctx->Routines().Count());
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(0)->Arg(10000);

}  // namespace
