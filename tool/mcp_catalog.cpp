/*
 * Builds the fixed data an MCP server offers beside its tools: two resources, two prompts and one
 * icon. Each resource names a registry action, and reading it means running that action, so no
 * status is stored here. Each prompt holds a function that turns the user's arguments into a
 * message asking the agent to call the keep-awake tool. Both functions share taskText() for the
 * reason and run later, when a client asks for the prompt.
 */
#include "tool/mcp_catalog.h"

#include <string>

#include "engine/velk_info.h"

namespace solvane {

namespace {

// The app's icon at 48 by 48 pixels, as the app draws it (the build's icons/hicolor/48x48 PNG,
// written by solvane_app_icon_files), so that the tool, which never links Qt, carries it too. Redo it
// with `base64 -w 100` of that file when the drawing changes.
constexpr const char* kIconPNG =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAYAAABXAvmHAAAACXBIWXMAAA9hAAAPYQGoP6dpAAAGrElEQVRogd2aa2wU1xWAvzP7"
    "8BPHGLBSDKYGEuNHCpViMHZMnch2GpFCYqJQIUVtJQLKj7RUaYpLVaFIVZsKHOVHoxTxkBAKSZUCIiUoLYaQAsZpahOgNtTgEGwI"
    "TcEOxhibfcztj92dfe/OPiik5894zpy58507555zZq/hay6SkPV6tHIW5rtuZmiJPyo3roVVd+o9edXXeeUV3eyo8RyQinV1TQpp"
    "RkmDgukgtsBblW8I5RtKAEEFDe8/qjBbQuzFCQygaFOa2nX+1X0HwHs5EQfKfllbLbrldWCBigByZ+BD9ApAOkRnzbmNez+OxGmJ"
    "CN9St1LQdgHFdxkeYBoiPyionfPF0LGzJ+I6UNZSt1JENgNaYvA+fVrhfUcLyJKCmvLLQ+1nugJ5g0LIGzZHAOs9MPMh9gLg1HSp"
    "O7dxlxFOgdlEvDF/r8IDYtM1Xg+46HegYl1dE3d/wcaC9x2rS15+pjHMAYU0Jwv/3YcWsWH5WvIycw396vrl/OLJ59HE8wiLZuHX"
    "y15kRfXiVOBRCgStOcwBlDQkAw8wY3IRc6eX8f3qxcbMl95fwmNl1SwqfdiAKZs6ix8+spQZk6YmDe85Vw3BDqxH8xaphOFB2NvV"
    "BsC84jLDdk/nQUOnALeus+/Tv6GJxtzi0hTgAWS670QDKGdhPilU2JyMbADGnQ5Dn5vp1bkchl1eVo5hlwI8gL24ZUW+4YC/t0lu"
    "wTZW1AJwtLfT0DdV+nSe2mO32qmfU4Vbd9N+7mQq8ICQ6VQWw4FU4DVN4ztz5qNQHOn11JjCvElUFs1mcHSYni/6AKGqpILcjGw+"
    "udDDyPhYSvCBjVFQV5lMqqyc+iCTcvL5x4Vu/nNjCBAWlVYB8MGpo7h1z92Pzpnv0Z1uTwO8UQaC0mjC8CjhvuwJAAyNDhv6fK9u"
    "cPSGYX9ftqedvjryVdrggxxIBh6g+3IftxzjNFXUkJ+TBwgff3YaEJ6tajKAOvr+CcDyBY+nAd7vhDUVeBAGb17nt/u2UDWzkhtj"
    "owCcGjjHG4feIcNqN4D2dB6icMJETl/qSxu8cfbgS/WTNZvlaqLwsR+QUp6PPbYSbEpN6W19+1pIFvp6wAdmIX8ImYTPsmex/6dv"
    "esYilkjMqzaLFbvVioiw7k+bOHz2BONOp0l4MZ5uOGB25gVh6sTCmHCJyhvPvcTlr67S8u4faD/fbQLeL2GFLH7Y3BkpmjiFHat+"
    "xZPzasNZwuAj1AFCDGLHfHql9YM/MuStGb9ZtpLigkLMwEOUN2BuwaZP3jtxlNXbWwHIycjiuRpvrYgKL4x4//I6kGtc+F/Dg2f9"
    "dX7ea7yFymklMeGj9ELm4H29TTrFpetoImTaMgBwuFxx4CP2QpjK87ddDkbGb6UNXinFtZvDLHu4nmy7x4GOvp448HFbicjwvmP/"
    "4BUqimalxYHhsVE2PPsCS+bVAHDx2pdsP3bABLynYYydhaJUzcNnO9MCD5CfncvSb9ciIgyPjfLiW79n9PZ4bHgVIYQSaQ/2dH6I"
    "y+1OmxMOl5P3T3bQuOHnnL50wTQ8BLUS5uABLg7+m21H9rKqvplUZP+pDjZ9+D5nrvTjNCYkPry/nzLbC0Votl77y9vMLJxGQ/n8"
    "pOCP9/Xws3c2Meb0f/QnCg+hWSiBTtGl6/z4rdfY/NFelEoste7sOMjz2zamAB/yBqy6U3diMw3vG8jhcvG7/Tt479Oj/OiRxTzx"
    "rYVkeXN5qNx2OTnY08W2I/vp+vy8iTwfG95ms7j9Z+vXaw+Md40Dxm9DyfTzVouFh4pm8c0p36DA+3l5/dZNLg5+ycmBz3C4nCYq"
    "rJmZF0d/69ZMApf0A2u/1wfMTBY+OkzAMT3wAH39rVtnQ1Ahow2RVdGAFs+tY/WjT5NhtZOYmOufnG4324+1sbPjcDx4lGhtvvv8"
    "HzSi7UapVdFm/oXHmim9f0aC8InJTxqfYufxjzw80eAREPduQq4CyOy1S4+jWBApbBorFrBy0RIybPY435LhMx7ZPNjO5Xazo/0Q"
    "uzvbY8NDx0DrlhrfsIGFTKH0NeDZYgqN+QPdf+dA9yd3K+Z9eqcSbU3gnARt8g0d671UUFN6BdGW3EML1tArYfWljZv/HMgctks5"
    "1P6vroKa8ssIT4BY7hF4pwd+y9ZQ3oj7xEPtZ7omLyz/qxIqQabdZfgOJdry0Jkn5I5oIiUvP9Po2ZNSDXh2Rux3GN4BDCjR2hD3"
    "7oEN25L7V4No9sUtK/J9mwtmZSRMMyGinc1mcfe/+uZ14v1m9v8k/wWvAjheuluCwAAAAABJRU5ErkJggg==";

// The task the user named, as the session's reason, or the agent's own words for it.
std::string taskText(const std::map<std::string, std::string>& arguments) {
  // Gives a phrase that fits after "and" in both prompts. With task set to "fix the build" it is:
  // the reason "fix the build". Without a task it tells the agent to find a reason itself.
  // MCPServer::getPrompt() leaves empty values out of the map, so an empty task takes the second
  // way too.
  auto task = arguments.find("task");
  if (task == arguments.end()) return "a short reason naming this task";
  return "the reason \"" + task->second + "\"";
}

}  // namespace

// The action names come from VelkActionName instead of being spelled out, so a renamed action
// needs no change in these texts.
MCPCatalog solvaneCatalog() {
  // Both text functions capture this string by value, since they are called after this function
  // has returned and its locals are gone.
  const std::string keepAwake(VelkActionName::keepAwake);
  // Shared by both prompts. Its name must stay the key that taskText() looks up; under another
  // name the user's task would be ignored and the general wording used.
  const MCPPromptArgument task{
      .name = "task",
      .description = "What you are working on; shown as the reason in the menu bar.",
  };
  // The uri and the prompt name are the keys clients send back, and MCPServer compares them whole,
  // so changing one breaks clients that stored it. The action must exist in the registry, as
  // readResource() runs it by this name with no arguments.
  return MCPCatalog{
      .resources =
          {
              {.uri = "solvane://status",
               .name = "status",
               .title = "Awake Status",
               .description = "What keeps this computer awake right now: Solvane's session and its time "
                              "left, a scheduled sleep or shutdown, and every other app or process "
                              "holding off sleep.",
               .action = std::string(VelkActionName::awakeStatus)},
              {.uri = "solvane://battery",
               .name = "battery",
               .title = "Battery Status",
               .description = "Battery charge, charging or plugged-in state, time left or to full, cycle "
                              "count and health.",
               .action = std::string(VelkActionName::batteryStatus)},
          },
      .prompts =
          {
              {.name = "keep_awake_while_working",
               .title = "Keep awake while I work on this",
               .description = "Keeps the computer awake while the agent works on this task and lets it "
                              "sleep normally again when the work is done.",
               .arguments = {task},
               .text =
                   [keepAwake](const std::map<std::string, std::string>& arguments) {
                     // Asks for while_agents and no after-action, so by this text the session's
                     // end follows the agent's work and no stop call is needed.
                     return "Keep this computer awake while you work on this task. Before you start, call "
                            "the " +
                            keepAwake + " tool with while_agents set to true and " + taskText(arguments) +
                            ". The session ends by itself once you have finished, and the computer sleeps "
                            "normally again.";
                   }},
              {.name = "sleep_when_done",
               .title = "Sleep when this task is done",
               .description = "Keeps the computer awake while the agent works on this task, then puts it "
                              "to sleep after a one-minute warning the user can cancel.",
               .arguments = {task},
               .text =
                   [keepAwake](const std::map<std::string, std::string>& arguments) {
                     // Differs from the prompt above by setting then to "sleep". The text counts
                     // on the session ending by itself once the work is done, with the sleep
                     // following from that, so the agent is told not to stop it.
                     return "Put this computer to sleep when this task is done. Before you start, call the " +
                            keepAwake + " tool with while_agents set to true, then set to \"sleep\" and " +
                            taskText(arguments) +
                            ". The computer stays awake while you work and goes to sleep after a "
                            "one-minute warning once you have finished; do not stop the session yourself.";
                   }},
          },
      .icons = {{.src = std::string("data:image/png;base64,") + kIconPNG,
                 .mimeType = "image/png",
                 .sizes = {"48x48"}}},
  };
}

}  // namespace solvane
