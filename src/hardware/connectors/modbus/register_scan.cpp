/*
 * Polls a block of registers over a link of its own and gathers what each one did. The block is
 * split once into requests, and every pass sends them in the same order, so a running position
 * ties each reply to its rows.
 */
#include "hardware/connectors/modbus/register_scan.hpp"

#include <thread>

#include "hardware/connectors/modbus/modbus.hpp"

namespace quillmor::hardware {

ConnectorResult<std::vector<RegisterScanRow>> run_register_scan(const HardwareProfile& profile,
                                                                const RegisterScanRequest& request) {
  // Any connector kind other than modbus_rtu is scanned over TCP.
  connectors::ModbusConnector link(profile, profile.connector != ConnectorKind::modbus_rtu);
  if (auto opened = link.open_link(); !opened) return opened.error();

  std::vector<RegisterScanRow> rows(request.count);
  for (std::uint32_t position = 0; position < request.count; ++position) {
    rows[position].address = static_cast<std::uint16_t>(std::min<std::uint32_t>(request.start + position, 65535));
  }
  const auto requests = scan_requests(request.start, request.count);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.seconds);
  bool any_pass = false;
  // The time is checked between passes only, so a pass already begun runs to its end.
  while (std::chrono::steady_clock::now() < deadline) {
    std::uint32_t position = 0;
    for (const auto& chunk : requests) {
      auto values = link.transaction(request.space, chunk.address, chunk.quantity);
      if (!values) {
        link.disconnect();
        return values.error();
      }
      // The second bound keeps a reply longer than asked from writing into the next chunk's rows
      // or past the last row.
      for (std::size_t i = 0; i < values->size() && i < chunk.quantity; ++i) rows[position + i].observe((*values)[i]);
      position += chunk.quantity;
    }
    any_pass = true;
    std::this_thread::sleep_for(request.pause_between_passes);
  }
  link.disconnect();
  if (!any_pass) return ConnectorError{ConnectorErrorKind::io, "no successful reads during scan"};
  return rows;
}

}  // namespace quillmor::hardware
