#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/supervisor.hpp"
#include "main/application.hpp"
#include "main/bridge.hpp"
#include "main/downloads.hpp"
#include "main/shell_commands.hpp"

namespace nerio::shell {
namespace {

using agent::AgentSupervisor;
using agent::SupervisorHandle;

TEST(BridgeOrigin, OnlyTheAppOriginItselfIsAccepted) {
  const std::vector<std::pair<std::string_view, bool>> cases{
      {"nerio://localhost", true},
      {"nerio://localhost/", true},
      {"nerio://localhost/index.html#/clusters/abc", true},
      {"nerio://localhost?x=1", true},
      {"nerio://localhost.evil.example/", false},
      {"nerio://localhost:8080/", false},
      {"nerio://localhost@evil.example/", false},
      {"nerio://other/", false},
      {"http://localhost/", false},
      {"http://127.0.0.1:8090/", false},
      {"about:blank", false},
      {"", false},
  };
  const auto origin = app_origin("nerio", "localhost");
  EXPECT_EQ(origin, "nerio://localhost");
  for (const auto& [uri, accepted] : cases) EXPECT_EQ(is_app_uri(uri, origin), accepted) << uri;

  const auto dev = origin_of("http://localhost:4200/");
  EXPECT_EQ(dev, "http://localhost:4200");
  EXPECT_TRUE(is_app_uri("http://localhost:4200/#/clusters", dev));
  EXPECT_FALSE(is_app_uri("http://localhost:42000/", dev));
  EXPECT_FALSE(is_app_uri("nerio://localhost/", ""));
}

TEST(BridgeMessage, ParsesTheCommandNameAndArgsAndRefusesAnythingElse) {
  EXPECT_EQ(parse_call(R"({"command":"agent_status","args":{}})")->command, "agent_status");
  EXPECT_EQ(parse_call(R"({"command":"restart_agent"})")->command, "restart_agent");
  EXPECT_EQ(parse_call(R"({"command":"restart_agent"})")->args, nlohmann::json::object());
  EXPECT_EQ(parse_call(R"({"command":"cancel_download","args":{"id":3}})")->args, (nlohmann::json{{"id", 3}}));
  for (const std::string_view bad : {"", "agent_status", "[]", R"({"command":1})", R"({"args":{}})", "{",
                                     R"({"command":"cancel_download","args":3})", R"({"command":"x","args":null})"})
    EXPECT_FALSE(parse_call(bad)) << bad;
}

TEST(BridgeScript, DefinesTheMarkerOverTheReplyCapableHandler) {
  const auto script = bridge_script();
  EXPECT_NE(script.find("window.webkit.messageHandlers.nerio"), std::string::npos);
  EXPECT_NE(script.find("Object.defineProperty(window, '__NERIO__'"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos) << "a placeholder was left in the script";
}

std::shared_ptr<AgentSupervisor> supervisor_without_jar() {
  return AgentSupervisor::create("java", std::nullopt, std::nullopt);
}

nlohmann::ordered_json answer(const CommandTable& table, std::string_view name, ManagedState& state) {
  const auto reply = table.invoke(name, state);
  EXPECT_TRUE(reply.ok) << reply.body;
  return nlohmann::ordered_json::parse(reply.body);
}

TEST(ShellCommands, TheTableHoldsExactlyTheThreeCommands) {
  EXPECT_EQ(shell_commands().names(), (std::vector<std::string>{"agent_status", "cancel_download", "restart_agent"}));
}

TEST(ShellCommands, CancelDownloadStopsTheNumberedDownloadAndRefusesBadArgs) {
  const auto table = shell_commands();
  ManagedState state;
  EXPECT_EQ(table.invoke("cancel_download", state, {{"id", 1}}).body,
            "state not managed for field `downloads` on command `cancel_download`");
  auto running = std::make_shared<RunningDownloads>();
  ASSERT_TRUE(state.manage(running));
  int cancels = 0;
  const auto id = running->add([&] { ++cancels; });

  for (const auto& bad : {nlohmann::json::object(), nlohmann::json{{"id", "1"}}, nlohmann::json{{"id", -1}},
                          nlohmann::json{{"id", 1.5}}}) {
    const auto reply = table.invoke("cancel_download", state, bad);
    EXPECT_FALSE(reply.ok) << bad;
    EXPECT_EQ(reply.body, "cancel_download needs the download's id, a positive whole number");
  }
  EXPECT_EQ(table.invoke("cancel_download", state, {{"id", id}}).body, R"({"cancelled":true})");
  EXPECT_EQ(table.invoke("cancel_download", state, {{"id", id}}).body, R"({"cancelled":false})");
  EXPECT_EQ(cancels, 1);
}

TEST(ShellCommands, AreRejectedUntilTheSupervisorIsRegisteredAndUnknownNamesAlways) {
  const auto table = shell_commands();
  ManagedState state;
  const auto status = table.invoke("agent_status", state);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.body, "state not managed for field `supervisor` on command `agent_status`");
  EXPECT_FALSE(table.invoke("restart_agent", state).ok);

  ASSERT_TRUE(state.manage(SupervisorHandle(supervisor_without_jar())));
  const auto unknown = table.invoke("shutdown", state);
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.body, "command shutdown not found");
}

TEST(ShellCommands, AnswerTheStatusRecordAndRestartResetsIt) {
  const auto table = shell_commands();
  ManagedState state;
  auto supervisor = supervisor_without_jar();
  state.manage(SupervisorHandle(supervisor));

  const auto before = answer(table, "agent_status", state);
  EXPECT_EQ(before.dump(), R"({"state":"starting","origin":null,"error":null,"logPath":null,"restarts":0})");

  supervisor->spawn_supervisor(0);  // no jar: fails at once
  for (int i = 0; i < 200 && supervisor->snapshot().state != agent::AgentState::failed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto failed = answer(table, "agent_status", state);
  EXPECT_EQ(failed["state"], "failed");
  EXPECT_EQ(failed["error"],
            "Nerio's agent is missing from this installation (nerio-agent.jar). Reinstall Nerio. (Developers: build "
            "it with `npm run agent:build`.)");

  const auto restarted = answer(table, "restart_agent", state);
  EXPECT_EQ(restarted["state"], "starting");
  EXPECT_EQ(restarted["error"], nullptr);
  EXPECT_EQ(restarted["restarts"], 0);
}

TEST(ManagedStateRegistration, ASecondSupervisorIsDestroyedAndStopped) {
  ManagedState state;
  auto first = supervisor_without_jar();
  auto second = supervisor_without_jar();
  EXPECT_TRUE(state.manage(SupervisorHandle(first)));
  EXPECT_FALSE(state.manage(SupervisorHandle(second)));
  EXPECT_EQ(second->snapshot().state, agent::AgentState::stopped);
  EXPECT_EQ(first->snapshot().state, agent::AgentState::starting);
  EXPECT_EQ(state.try_get<SupervisorHandle>()->get(), first);

  state.clear();  // what happens when the window shell goes away
  EXPECT_EQ(first->snapshot().state, agent::AgentState::stopped);
}

TEST(Arguments, TheSwitchesAreRecognisedAndTheRestIgnored) {
  const auto options = parse_arguments({"--dev", "--automation", "--frobnicate"});
  EXPECT_TRUE(options.shell.dev_server);
  EXPECT_TRUE(options.shell.automation);
  EXPECT_FALSE(options.help);
  EXPECT_EQ(options.ignored, (std::vector<std::string>{"--frobnicate"}));
  EXPECT_FALSE(parse_arguments({}).shell.dev_server);
  EXPECT_TRUE(parse_arguments({"--help"}).help);
}

}  // namespace
}  // namespace nerio::shell
