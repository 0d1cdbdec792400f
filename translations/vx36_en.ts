<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>console</name>
    <message>
        <source>VX36-M 调试软件 V1.0</source>
        <translation>VX36-M Console V1.0</translation>
    </message>
    <message>
        <source>VX36-M 热电阻变送模块 调试软件 WWW.QARVELLO.COM</source>
        <translation>VX36-M RTD Transmitter Console WWW.QARVELLO.COM</translation>
    </message>
    <message>
        <source>发送: </source>
        <translation>Sent: </translation>
    </message>
    <message>
        <source>接收: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>本软件不支持43000波特率</source>
        <translation>This software does not support 43000 baud</translation>
    </message>
    <message>
        <source>自动查找功能只能接一个设备</source>
        <translation>Auto detect works with one device connected only</translation>
    </message>
    <message>
        <source>正负温测量，温度精确到一位小数点</source>
        <translation>Measures temperatures above and below zero to 0.1 degree</translation>
    </message>
    <message>
        <source>发送失败 (写串口出错 %1, 帧未发出): %2</source>
        <translation>Send failed (port write error %1, frame not sent): %2</translation>
    </message>
    <message>
        <source>读取成功: </source>
        <translation>Read: </translation>
    </message>
    <message>
        <source>读取成功 (与当前操作不符, 未显示): </source>
        <translation>Read (does not fit the current operation, not shown): </translation>
    </message>
    <message>
        <source>设置成功</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>模块拒绝: </source>
        <translation>Refused by the module: </translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>slave device failure</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>应答与请求不符, 未采用</source>
        <translation>The reply does not fit the request; not used</translation>
    </message>
    <message>
        <source>应答前后有多余字节, 未采用</source>
        <translation>Stray bytes before or after the reply; not used</translation>
    </message>
    <message>
        <source>无应答 (等待 %1 ms): 请检查接线、波特率、模块站地址, 以及模块是否上电</source>
        <translation>No reply (waited %1 ms): check the wiring, the baud rate, the station address and that the module is powered</translation>
    </message>
    <message>
        <source>无应答 (等待 %1 ms, 只收到适配器的回显): 请检查接线、波特率、模块站地址, 以及模块是否上电</source>
        <translation>No reply (waited %1 ms, only the adapter&apos;s echo came): check the wiring, the baud rate, the station address and that the module is powered</translation>
    </message>
    <message>
        <source>迟到的应答 (属于之前无应答的请求 %1), 未采用</source>
        <translation>A late reply (to the earlier request %1, which got no reply); not used</translation>
    </message>
    <message>
        <source>串口适配器回送所发的帧 (RS-485 回显), 以下应答中已略去</source>
        <translation>The serial adapter echoes the frames sent (RS-485 echo); the echo is left out of the replies below</translation>
    </message>
    <message>
        <source>模块波特率已设为 %1: 模块立即或在下次上电后 (视模块而定) 以 %1 波特率应答, 请以 %1 波特率重新打开串口</source>
        <translation>The module&apos;s baud rate is set to %1: the module answers at %1 baud at once or after its next power-up (depending on the module); reopen the port at %1 baud</translation>
    </message>
    <message>
        <source>℃</source>
        <translation>°C</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>偏移 </source>
        <translation>offsets </translation>
    </message>
    <message>
        <source>站地址</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>传感器 </source>
        <translation>sensors </translation>
    </message>
    <message>
        <source>代码%1(无此项)</source>
        <translation>code %1 (no such entry)</translation>
    </message>
    <message>
        <source>(较早的 %1 行已移出显示; 右键 保存日志… 可保存全部记录)</source>
        <translation>(%1 earlier lines are no longer shown; right-click, Save log… saves the whole log)</translation>
    </message>
    <message>
        <source>(缓存目录无法写入, 较早的 </source>
        <translation>(the cache folder cannot be written: </translation>
    </message>
    <message>
        <source> 字节记录已丢失)</source>
        <translation> bytes of earlier log are lost)</translation>
    </message>
    <message>
        <source>日期: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>显示时间</source>
        <translation>Show times</translation>
    </message>
    <message>
        <source>保存日志…</source>
        <translation>Save log…</translation>
    </message>
    <message>
        <source>保存日志</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>vx36-通讯日志.txt</source>
        <translation>vx36-traffic-log.txt</translation>
    </message>
    <message>
        <source>日志已保存: %1</source>
        <translation>Log saved: %1</translation>
    </message>
    <message>
        <source>日志保存失败: %1</source>
        <translation>The log could not be saved: %1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>开始检测: COM-%1, 波特率 = %2</source>
        <translation>Detecting: COM-%1, baud rate = %2</translation>
    </message>
    <message>
        <source>完成检测: COM-%1, 波特率 = %2, %3</source>
        <translation>Detected: COM-%1, baud rate = %2, %3</translation>
    </message>
    <message>
        <source>通讯正常</source>
        <translation>answered</translation>
    </message>
    <message>
        <source>通讯超时</source>
        <translation>timed out</translation>
    </message>
    <message>
        <source>收到: </source>
        <translation>Received: </translation>
    </message>
    <message>
        <source>检测完成!</source>
        <translation>Detection finished!</translation>
    </message>
    <message>
        <source>正在自动查找, 请等查找完成后再操作!</source>
        <translation>Auto detect is running: please wait until it has finished!</translation>
    </message>
    <message>
        <source>串口未打开!</source>
        <translation>The port is not open!</translation>
    </message>
    <message>
        <source>未发现串口!</source>
        <translation>No serial port found!</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>串口打开失败!</source>
        <translation>The port could not be opened!</translation>
    </message>
    <message>
        <source>%1 不存在、已被其他程序占用, 或不接受所选的通讯参数。</source>
        <translation>%1 does not exist, is in use by another program, or does not accept the chosen line settings.</translation>
    </message>
    <message>
        <source>串口驱动不支持 %1 波特率, 请选择其他波特率。</source>
        <translation>The serial driver does not support %1 baud: choose another baud rate.</translation>
    </message>
    <message>
        <source>请先选择</source>
        <translation>Choose first</translation>
    </message>
    <message>
        <source>第%1通道偏移值 &quot;%2&quot; 无法设置: 设置范围为(-12.8~12.7)。未发送。</source>
        <translation>Offset &quot;%2&quot; of channel %1 cannot be set: the range is -12.8 to 12.7. Not sent.</translation>
    </message>
    <message>
        <source>站地址 &quot;%1&quot; 无法设置: 请输入 0 至 65535 之间的数字。未发送。</source>
        <translation>Station address &quot;%1&quot; cannot be set: enter a number from 0 to 65535. Not sent.</translation>
    </message>
    <message>
        <source>模块波特率 %1 无法设置: 模块改为此波特率后, 本软件将无法再与它通讯。%2。未发送。</source>
        <translation>Module baud rate %1 cannot be set: at this rate the module could no longer talk to this software. %2. Not sent.</translation>
    </message>
    <message>
        <source>模块工作于 %1 至 %2 波特率; %3 标为 (不支持): 模块厂家不支持, 仍可选择和设置</source>
        <translation>The module works at %1 to %2 baud; %3 are marked *: not supported by the module&apos;s maker, yet they can be chosen and set</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>请求格式错误, 未发送: </source>
        <translation>Malformed request, not sent: </translation>
    </message>
    <message>
        <source>请先在主窗口打开串口, 再打开实时监视。</source>
        <translation>Open the port in the main window first, then the live monitor.</translation>
    </message>
    <message>
        <source>已打开 %1, %2 bit/s</source>
        <translation>Opened %1, %2 bit/s</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>串口来自设置文件 [Ports] 一节 (例如 COM1=/dev/ttyUSB0) 或已插入的 USB 串口适配器。<byte value="xd"/>
没有设备时, 可用 vx36-console --simulate 连接模拟模块。</source>
        <translation>The ports come from the [Ports] section of the settings file (such as COM1=/dev/ttyUSB0) or from USB serial adapters plugged in.<byte value="xd"/>
Without a device, vx36-console --simulate connects to a simulated module.</translation>
    </message>
    <message>
        <source>%1 不存在: 设备已拔出, 或已不在系统中。</source>
        <translation>%1 does not exist: the device was unplugged or is no longer in the system.</translation>
    </message>
    <message>
        <source>%1 已被其他程序占用: 请先关闭使用它的程序。</source>
        <translation>%1 is in use by another program: close that program first.</translation>
    </message>
    <message>
        <source>%1 不是串口设备, 未打开。</source>
        <translation>%1 is not a serial device; not opened.</translation>
    </message>
    <message>
        <source>%1 不支持 %2 波特率, 请选择其他波特率。</source>
        <translation>%1 does not support %2 baud: choose another baud rate.</translation>
    </message>
    <message>
        <source>串口已断开</source>
        <translation>The port was lost</translation>
    </message>
    <message>
        <source>%1 已不可用: 重新连接设备后点击 打开。</source>
        <translation>%1 is no longer available: reconnect the device, then click Open.</translation>
    </message>
    <message>
        <source>[Ports] %1=%2 未使用: %3</source>
        <translation>[Ports] %1=%2 not used: %3</translation>
    </message>
    <message>
        <source>名称应为 COM1、COM2 …</source>
        <translation>the name must be COM1, COM2 …</translation>
    </message>
    <message>
        <source>设备不存在</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>不是串口设备, 不会打开</source>
        <translation>not a serial device; it is not opened</translation>
    </message>
    <message>
        <source>不是模块的应答 (%1), 继续查找</source>
        <translation>Not a reply of the module (%1); searching on</translation>
    </message>
    <message>
        <source>只有适配器回显的查找请求</source>
        <translation>only the adapter&apos;s echo of the search request</translation>
    </message>
    <message>
        <source>与查找请求不符</source>
        <translation>does not fit the search request</translation>
    </message>
    <message>
        <source>设备拒绝查找请求, 异常码 %1</source>
        <translation>the device refused the search request, exception %1</translation>
    </message>
    <message>
        <source>无有效应答</source>
        <translation>no valid reply</translation>
    </message>
    <message>
        <source>COM%1 = %2: 已连接。波特率由网关自身设置, 本软件不设置 (所选 %3 不起作用)。</source>
        <translation>COM%1 = %2: connected. The gateway sets its baud rate itself; this software does not (the chosen %3 has no effect).</translation>
    </message>
    <message>
        <source>COM%1 = %2: 地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机[:端口], 端口 1 至 65535, IPv6 地址加方括号)。</source>
        <translation>COM%1 = %2: invalid address (it must be tcp://host:port or modbus-tcp://host[:port], port 1 to 65535, an IPv6 address in square brackets).</translation>
    </message>
    <message>
        <source>COM%1 = %2: 无法连接 (%3)。</source>
        <translation>COM%1 = %2: cannot connect (%3).</translation>
    </message>
    <message>
        <source>COM%1 = %2: 连接已断开, 请关闭后重新打开端口。</source>
        <translation>COM%1 = %2: the connection was lost; close the port and open it again.</translation>
    </message>
    <message>
        <source>COM%1 = %2: 丢弃了 %3 字节 (不是所等待的 Modbus TCP 应答)。</source>
        <translation>COM%1 = %2: %3 bytes dropped (not the Modbus TCP reply awaited).</translation>
    </message>
    <message>
        <source>快速查找</source>
        <translation>Fast scan</translation>
    </message>
    <message>
        <source>同时查找所有串口上的模块 (请先关闭串口)</source>
        <translation>Fast scan: search every port for modules at once (close the port first)</translation>
    </message>
    <message>
        <source>正在快速查找, 请等查找完成后再操作!</source>
        <translation>The fast scan is running: please wait until it has finished!</translation>
    </message>
    <message>
        <source>请先关闭串口, 再快速查找。</source>
        <translation>Close the port first, then scan.</translation>
    </message>
    <message>
        <source>快速查找开始: %1; 波特率 %2</source>
        <translation>Fast scan started: %1; baud rates %2</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 波特率 = %2, 站地址 = %3, 模块波特率设置 = %4, 模块温度 = %5, 找到模块</source>
        <translation>Fast scan: COM-%1, baud rate = %2, station address = %3, module baud rate setting = %4, module temperature = %5, module found</translation>
    </message>
    <message>
        <source>由网关设置</source>
        <translation>set by the gateway</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 无应答 (已试波特率 %2)</source>
        <translation>Fast scan: COM-%1, no reply (baud rates tried: %2)</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 无应答 (波特率由网关设置)</source>
        <translation>Fast scan: COM-%1, no reply (the gateway sets the baud rate)</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 波特率 = %2: 不是模块的应答 (%3)</source>
        <translation>Fast scan: COM-%1, baud rate = %2: not a reply of the module (%3)</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 无法打开: %2</source>
        <translation>Fast scan: COM-%1, cannot be opened: %2</translation>
    </message>
    <message>
        <source>无法连接网关 (原因见上)</source>
        <translation>cannot connect to the gateway (the reason is above)</translation>
    </message>
    <message>
        <source>快速查找: COM-%1, 查找中串口断开</source>
        <translation>Fast scan: COM-%1, the port was lost during the scan</translation>
    </message>
    <message>
        <source>快速查找完成: 未找到模块, 用时 %1 s</source>
        <translation>Fast scan finished: no module found, in %1 s</translation>
    </message>
    <message>
        <source>快速查找完成: 找到 %1 个模块, 用时 %2 s</source>
        <translation>Fast scan finished: %1 module(s) found, in %2 s</translation>
    </message>
    <message>
        <source>    %1. COM-%2, 波特率 = %3, 站地址 = %4</source>
        <translation>    %1. COM-%2, baud rate = %3, station address = %4</translation>
    </message>
    <message>
        <source>已选择 COM%1, 波特率 %2: 点击 打开 与模块通讯</source>
        <translation>COM%1 at %2 baud chosen: click Open to talk to the module</translation>
    </message>
    <message>
        <source>多个模块接在同一总线上时, 请用 vx36 scan --stations 按站地址查找</source>
        <translation>For several modules on one bus, search by station address with vx36 scan --stations</translation>
    </message>
    <message>
        <source>%1 不是有效的网络地址 (tcp://主机:端口 或 modbus-tcp://主机[:端口])。</source>
        <translation>%1 is not a valid network address (tcp://host:port or modbus-tcp://host[:port]).</translation>
    </message>
    <message>
        <source>%1: 找不到主机。</source>
        <translation>%1: host not found.</translation>
    </message>
    <message>
        <source>%1: 连接被拒绝 (该端口无服务, 或网关已被其他程序连接)。</source>
        <translation>%1: connection refused (no service at that port, or another program is connected to the gateway).</translation>
    </message>
    <message>
        <source>%1: 连接超时, 网关无应答。</source>
        <translation>%1: connection timed out; the gateway does not answer.</translation>
    </message>
    <message>
        <source>%1 已断开: 请检查设备或网络连接后重试。</source>
        <translation>%1 was lost: check the device or the network connection and try again.</translation>
    </message>
    <message>
        <source>%1 无法打开 (%2)。</source>
        <translation>%1 cannot be opened (%2).</translation>
    </message>
    <message>
        <source>值过长, 超过路径的最大长度 (4096 字节)</source>
        <translation>the value is longer than a path may be (4096 bytes)</translation>
    </message>
    <message>
        <source>VX36-M 调试软件</source>
        <translation>VX36-M Console</translation>
    </message>
    <message>
        <source>通迅口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <translation>43000 is not supported</translation>
    </message>
    <message>
        <source>自动查找</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>请先关闭串口</source>
        <translation>Auto detect: find the port and baud rate of the module (close the port first)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>实时监视</source>
        <translation>Live monitor</translation>
    </message>
    <message>
        <source>实时温度(℃)</source>
        <translation>Temperatures (℃)</translation>
    </message>
    <message>
        <source>读取CH%1</source>
        <translation>Read CH%1</translation>
    </message>
    <message>
        <source>读取所有</source>
        <translation>Read all</translation>
    </message>
    <message>
        <source>偏移值设置</source>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>设置范围为(-12.8~12.7)</source>
        <translation>Range -12.8 to 12.7</translation>
    </message>
    <message>
        <source>设置所有</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>站地址设置</source>
        <translation>Station address</translation>
    </message>
    <message>
        <source>传感器类型设置</source>
        <translation>Sensor types</translation>
    </message>
    <message>
        <source>300(不支持)</source>
        <translation>300*</translation>
    </message>
    <message>
        <source>600(不支持)</source>
        <translation>600*</translation>
    </message>
    <message>
        <source>43000(不支持)</source>
        <translation>43000*</translation>
    </message>
    <message>
        <source>56000(不支持)</source>
        <translation>56000*</translation>
    </message>
    <message>
        <source>57600(不支持)</source>
        <translation>57600*</translation>
    </message>
    <message>
        <source>115200(不支持)</source>
        <translation>115200*</translation>
    </message>
    <message>
        <source>版权信息</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>VX36-M温度变送模块调试软件 Qarvello</source>
        <translation>VX36-M Temperature Transmitter Console Qarvello</translation>
    </message>
    <message>
        <source>语言 (Language)</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>语言设置已保存, 下次启动本软件时生效。</source>
        <translation>The language is saved: it takes effect when the console is next started.</translation>
    </message>
    <message>
        <source>不支持43000</source>
        <comment>the module&apos;s rates</comment>
        <translation>43000 is not supported; * marks the rates the module&apos;s maker does not support</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>no reply</translation>
    </message>
    <message>
        <source>读回的值与写入的不符</source>
        <translation>the value read back differs from the one written</translation>
    </message>
    <message>
        <source>超出模块的设置范围, 未发送</source>
        <translation>outside the module&apos;s range, not sent</translation>
    </message>
    <message>
        <source>应答迟到, 未采用</source>
        <translation>answered late, not used</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>文件超出系统允许的大小</source>
        <translation>the file is larger than the system allows</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>磁盘为只读</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>不是普通文件 (是文件夹或设备), 未写入</source>
        <translation>not a regular file (a folder or a device); nothing written</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>系统错误: %1</source>
        <translation>system error: %1</translation>
    </message>
    <message>
        <source>原有文件保持不变。</source>
        <translation>The existing file is unchanged.</translation>
    </message>
    <message>
        <source>缓存目录中的较早记录无法读取</source>
        <translation>the earlier log in the cache folder cannot be read</translation>
    </message>
    <message>
        <source>1 秒内另收到 %1 次未请求的数据, 未逐一显示</source>
        <translation>%1 more unrequested frames in 1 s, not shown one by one</translation>
    </message>
    <message>
        <source>收到的只是与设置请求相同的帧: 可能是模块的确认, 也可能只是串口适配器的回显。读回该寄存器以确认:</source>
        <translation>Only a copy of the write request came: the module&apos;s confirmation, or just the adapter&apos;s echo. Reading the register back to confirm:</translation>
    </message>
    <message>
        <source>读回 %1, 与所写相同</source>
        <translation>Read back %1, as written</translation>
    </message>
    <message>
        <source>读回 %1, 与所写的 %2 不同: 设置未生效</source>
        <translation>Read back %1, not the %2 written: the write did not take effect</translation>
    </message>
    <message>
        <source>之前收到的只是串口适配器的回显, 模块没有应答设置请求 (读回 %1): 设置未确认</source>
        <translation>What came before was only the adapter&apos;s echo; the module did not answer the write (read back %1): write not confirmed</translation>
    </message>
    <message>
        <source>设置未确认</source>
        <translation>Write not confirmed</translation>
    </message>
    <message>
        <source>设置未确认: 读回无应答。若收到的帧是模块的确认, 模块可能已改用 %1 波特率, 请以 %1 波特率重新打开串口后读取; 若只是串口适配器的回显, 模块没有收到设置</source>
        <translation>Write not confirmed: no reply to the read-back. If the frame received was the module&apos;s confirmation, the module may now run at %1 bit/s: reopen the port at %1 and read; if it was only the adapter&apos;s echo, the module did not get the write</translation>
    </message>
    <message>
        <source>%1: 模块中为 %2 (%3%4), 输入框保留尚未设置的 &quot;%5&quot;</source>
        <translation>%1: the module holds %2 (%4 by %3); the box keeps &quot;%5&quot;, typed and not yet set</translation>
    </message>
    <message>
        <source>主窗口</source>
        <translation>Main window</translation>
    </message>
    <message>
        <source>实时监视校准</source>
        <translation>Monitor calibration</translation>
    </message>
    <message>
        <source>调试记录</source>
        <translation>Commissioning record</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>CH%1 偏移值</source>
        <translation>CH%1 offset</translation>
    </message>
    <message>
        <source>CH%1 传感器类型</source>
        <translation>CH%1 sensor type</translation>
    </message>
    <message>
        <source>模块波特率</source>
        <translation>Module&apos;s baud rate</translation>
    </message>
    <message>
        <source>请先在列表中选择串口, 再点击 打开。</source>
        <translation>Choose a port in the list first, then click Open.</translation>
    </message>
    <message>
        <source>%1 [模拟模块]</source>
        <translation>%1 [simulated module]</translation>
    </message>
    <message>
        <source>模拟模块: COM%1 上是模拟的 VX36-M (站地址 %2, %3 bit/s), 不是真实设备; 串口选择不会保存。</source>
        <translation>Simulated module: COM%1 is a simulated VX36-M (station %2, %3 bit/s), not a real device; the port choice is not saved.</translation>
    </message>
    <message>
        <source>查找中 %1/%2, 找到 %3</source>
        <translation>%1/%2, %3 found</translation>
    </message>
    <message>
        <source>快速查找: 已查完 %1/%2 个端口, 已找到 %3 个模块</source>
        <translation>Fast scan: %1/%2 ports done, %3 modules found</translation>
    </message>
    <message>
        <source>模块波特率 %1 标为 (不支持): 模块厂家不支持模块在 %1 波特率下工作。<byte value="xd"/>
<byte value="xd"/>
设置后, 模块立即或在下次上电后 (视模块而定) 改用 %1 波特率, 此后只在 %1 波特率下应答; 在此波特率下通讯可能不可靠, 要恢复须以 %1 波特率打开串口, 再设置其他波特率。<byte value="xd"/>
<byte value="xd"/>
确定要把模块波特率设为 %1 吗?</source>
        <translation>Module baud rate %1 is marked (not supported): the module&apos;s maker does not support the module at %1 bit/s.<byte value="xd"/>
<byte value="xd"/>
Once set, the module changes to %1 bit/s at once or at its next power-up (depending on the module) and from then on answers only at %1 bit/s; communication at this rate may be unreliable. To leave it, open the port at %1 bit/s and set another rate.<byte value="xd"/>
<byte value="xd"/>
Set the module&apos;s baud rate to %1?</translation>
    </message>
    <message>
        <source>设置不支持的波特率</source>
        <translation>Set an unsupported baud rate</translation>
    </message>
    <message>
        <source>模块波特率 %1 未设置 (已取消), 未发送。</source>
        <translation>Module baud rate %1 not set (cancelled); nothing sent.</translation>
    </message>
    <message>
        <source>%1 不对当前用户开放 (没有读写权限)。可用 udev 规则把设备交给串口设备组: 在 %3 中写入一行<byte value="xd"/>
%2<byte value="xd"/>
然后执行 sudo udevadm trigger。</source>
        <translation>%1 is not open to you (no read and write permission). A udev rule can give the device to the serial-device group: write the line<byte value="xd"/>
%2<byte value="xd"/>
in %3, then run sudo udevadm trigger.</translation>
    </message>
    <message>
        <source>不对当前用户开放 (请把用户加入串口设备组 %1)</source>
        <translation>not open to you (add yourself to the serial-device group %1)</translation>
    </message>
    <message>
        <source>不对当前用户开放 (可用 udev 规则把设备交给串口设备组, 例如 %1)</source>
        <translation>not open to you (a udev rule can give the device to the serial-device group, such as %1)</translation>
    </message>
    <message>
        <source>不对当前用户开放, 未列出: %1。请把用户加入串口设备组 %3 (sudo adduser %2 %3), 然后注销并重新登录。</source>
        <translation>Not open to you, not listed: %1. Add yourself to the serial-device group %3 (sudo adduser %2 %3), then log out and in again.</translation>
    </message>
    <message>
        <source>不对当前用户开放, 未列出: %1。这些设备不属于串口设备组; 可用 udev 规则把设备交给串口设备组: 在 %3 中写入一行, 例如<byte value="xd"/>
%2<byte value="xd"/>
然后执行 sudo udevadm trigger。</source>
        <translation>Not open to you, not listed: %1. These devices do not belong to the serial-device group; a udev rule can give them to it: write a line such as<byte value="xd"/>
%2<byte value="xd"/>
in %3, then run sudo udevadm trigger.</translation>
    </message>
    <message>
        <source>%1 不对当前用户开放: 设备属于串口设备组 %3, 请把用户加入该组 (sudo adduser %2 %3), 然后注销并重新登录。</source>
        <translation>%1 is not open to you: the device belongs to the serial-device group %3. Add yourself to it (sudo adduser %2 %3), then log out and in again.</translation>
    </message>
    <message>
        <source>%1 不对当前用户开放: 设备属于 %2 组, 不是串口设备组 (不要为此加入该组)。可用 udev 规则把设备交给串口设备组: 在 %4 中写入一行<byte value="xd"/>
%3<byte value="xd"/>
然后执行 sudo udevadm trigger。</source>
        <translation>%1 is not open to you: the device belongs to the group %2, which is no serial-device group (do not join it for this). A udev rule can give the device to the serial-device group: write the line<byte value="xd"/>
%3<byte value="xd"/>
in %4, then run sudo udevadm trigger.</translation>
    </message>
</context>
<context>
    <name>monitor</name>
    <message>
        <source>实时监视</source>
        <translation>Live monitor</translation>
    </message>
    <message>
        <source>VX36-M 热电阻变送模块</source>
        <translation>VX36-M RTD Transmitter</translation>
    </message>
    <message>
        <source>采样间隔:</source>
        <translation>Poll every:</translation>
    </message>
    <message>
        <source>线路允许的最快速度</source>
        <translation>as fast as the line allows</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>应答等待:</source>
        <translation>Answer wait:</translation>
    </message>
    <message>
        <source> 毫秒</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>时间范围:</source>
        <translation>Span:</translation>
    </message>
    <message>
        <source>最近 1 分钟</source>
        <translation>last minute</translation>
    </message>
    <message>
        <source>最近 10 分钟</source>
        <translation>last 10 minutes</translation>
    </message>
    <message>
        <source>最近 1 小时</source>
        <translation>last hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>all</translation>
    </message>
    <message>
        <source>纵轴:</source>
        <translation>Value axis:</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>从</source>
        <translation>from</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>记录到 CSV…</source>
        <translation>Log to CSV…</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>保存图片…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>保存调试记录…</source>
        <translation>Save commissioning record…</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>温度 (℃)</source>
        <translation>Temperature (℃)</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>当前 (℃)</source>
        <translation>Now (℃)</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>平均</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>波动</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>断线 %1 次</source>
        <translation>open %1 times</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1 (%2)  %3 bit/s  站号 %4  已采样 %5 次, 应答 %6 次  %7 次/秒</source>
        <translation>%1 (%2)  %3 bit/s  station %4  %5 polls, %6 answered  %7 polls/s</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>应答等待 %1 毫秒</source>
        <translation>answer wait %1 ms</translation>
    </message>
    <message>
        <source>迟到应答 %1 次 (未采用)</source>
        <translation>%1 late answers (not used)</translation>
    </message>
    <message>
        <source>正在记录: %1</source>
        <translation>logging to %1</translation>
    </message>
    <message>
        <source>主窗口没有打开串口: 打开串口后自动继续。</source>
        <translation>The main window has no port open: polling goes on by itself once the port is open.</translation>
    </message>
    <message>
        <source>模块连续 %1 次没有应答 (%2): 模块再应答时自动继续。</source>
        <translation>The module did not answer %1 times in a row (%2): polling goes on by itself when it answers again.</translation>
    </message>
    <message>
        <source>校准</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>参考温度 (℃):</source>
        <translation>Reference (℃):</translation>
    </message>
    <message>
        <source>取最近读数:</source>
        <translation>Latest readings:</translation>
    </message>
    <message>
        <source>计算建议</source>
        <translation>Propose</translation>
    </message>
    <message>
        <source>写入偏移</source>
        <translation>Write offset</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>上一步校准还没有完成。</source>
        <translation>The calibration step under way has not finished yet.</translation>
    </message>
    <message>
        <source>请选择通道。</source>
        <translation>Choose a channel.</translation>
    </message>
    <message>
        <source>参考温度 &quot;%1&quot; 不是有效的温度。</source>
        <translation>The reference &quot;%1&quot; is not a valid temperature.</translation>
    </message>
    <message>
        <source>CH%1 的读数还不够 %2 个 (现有 %3 个), 请稍候。</source>
        <translation>CH%1 has fewer than %2 readings (%3 so far): please wait.</translation>
    </message>
    <message>
        <source>CH%1: 正在读取当前偏移值…</source>
        <translation>CH%1: reading the present offset…</translation>
    </message>
    <message>
        <source>CH%1: 最近 %2 个读数平均 %3 ℃, 波动 %4 ℃; 参考 %5 ℃, 偏差 %6 ℃。
当前偏移 %7, 建议偏移 %8。</source>
        <translation>CH%1: the last %2 readings average %3 ℃, spread %4 ℃; reference %5 ℃, deviation %6 ℃.
Offset now %7, proposed offset %8.</translation>
    </message>
    <message>
        <source>建议偏移 %1 超出模块的偏移范围 %2, 未写入。</source>
        <translation>The proposed offset %1 is outside the module&apos;s offset range %2; not written.</translation>
    </message>
    <message>
        <source>CH%1: 正在写入偏移 %2 并读回…</source>
        <translation>CH%1: writing offset %2 and reading it back…</translation>
    </message>
    <message>
        <source>CH%1: 偏移 %2 已写入并读回, 等待新读数 %3/%4…</source>
        <translation>CH%1: offset %2 written and read back; waiting for new readings %3/%4…</translation>
    </message>
    <message>
        <source>CH%1: 校准完成。新的平均 %2 ℃, 波动 %3 ℃, 与参考偏差 %4 ℃。</source>
        <translation>CH%1: calibrated. New average %2 ℃, spread %3 ℃, deviation from the reference %4 ℃.</translation>
    </message>
    <message>
        <source>CH%1: 偏移 %2 已写入, 未完成新读数检查。%3</source>
        <translation>CH%1: offset %2 written; the check with new readings did not finish. %3</translation>
    </message>
    <message>
        <source>CH%1: 校准失败: %2</source>
        <translation>CH%1: calibration failed: %2</translation>
    </message>
    <message>
        <source>校准: </source>
        <translation>Calibration: </translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>VX36-M_实时记录_%1.csv</source>
        <translation>VX36-M_readings_%1.csv</translation>
    </message>
    <message>
        <source>VX36-M_趋势_%1.png</source>
        <translation>VX36-M_trend_%1.png</translation>
    </message>
    <message>
        <source>VX36-M_调试记录_%1.pdf</source>
        <translation>VX36-M_commissioning-record_%1.pdf</translation>
    </message>
    <message>
        <source>无法写入文件 %1: %2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>调试记录已保存:
%1
%2</source>
        <translation>Commissioning record saved:
%1
%2</translation>
    </message>
    <message>
        <source>正在读取模块, 请稍候…</source>
        <translation>Reading the module, please wait…</translation>
    </message>
    <message>
        <source>读取模块失败, 调试记录未保存: %1</source>
        <translation>The module could not be read; the commissioning record was not saved: %1</translation>
    </message>
    <message>
        <source>正在保存调试记录。</source>
        <translation>The commissioning record is being saved.</translation>
    </message>
    <message>
        <source>调试记录</source>
        <translation>Commissioning record</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>模块站地址</source>
        <translation>Module address</translation>
    </message>
    <message>
        <source>波特率代码</source>
        <translation>Baud rate code</translation>
    </message>
    <message>
        <source>模块温度</source>
        <translation>Module temperature</translation>
    </message>
    <message>
        <source>传感器</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>校准步骤</source>
        <translation>Calibration steps</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>偏差</source>
        <translation>Deviation</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>本次调试没有校准。</source>
        <translation>No calibration in this session.</translation>
    </message>
    <message>
        <source>待确认</source>
        <translation>proposed</translation>
    </message>
    <message>
        <source>超出范围, 未写入</source>
        <translation>out of range, not written</translation>
    </message>
    <message>
        <source>已写入</source>
        <translation>written</translation>
    </message>
    <message>
        <source>已验证</source>
        <translation>verified</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>未读取</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>断线</source>
        <translation>open</translation>
    </message>
    <message>
        <source>调试人员签字:</source>
        <translation>Commissioned by:</translation>
    </message>
    <message>
        <source>客户签字:</source>
        <translation>Accepted by:</translation>
    </message>
    <message>
        <source>日期:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>第 %1 页, 共 %2 页</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>串口已断开, 主窗口已关闭串口: 重新连接设备后在主窗口点击 打开, 监视自动继续。</source>
        <translation>The port was lost and the main window has closed it: reconnect the device and click Open in the main window; monitoring resumes by itself.</translation>
    </message>
    <message>
        <source>CH%1 最近 %2 个读数中有断线, 无法校准。</source>
        <translation>CH%1 read open in its last %2 readings: it cannot be calibrated.</translation>
    </message>
    <message>
        <source>以下内容写入调试记录, 并保留到下一份记录:</source>
        <translation>These go into the commissioning record and are kept for the next one:</translation>
    </message>
    <message>
        <source>位号/安装位置</source>
        <translation>Tag / location</translation>
    </message>
    <message>
        <source>参考仪器</source>
        <translation>Reference instrument</translation>
    </message>
    <message>
        <source>参考仪器证书编号</source>
        <translation>Reference&apos;s certificate no.</translation>
    </message>
    <message>
        <source>调试人员</source>
        <translation>Commissioned by</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>通道与读数</source>
        <translation>Channels and readings</translation>
    </message>
    <message>
        <source>模块设置</source>
        <translation>Module settings</translation>
    </message>
    <message>
        <source>校准前</source>
        <translation>Before calibration</translation>
    </message>
    <message>
        <source>校准后</source>
        <translation>After calibration</translation>
    </message>
    <message>
        <source>本次读数</source>
        <translation>Readings of this session</translation>
    </message>
    <message>
        <source>偏移
调试前</source>
        <translation>Offset
before</translation>
    </message>
    <message>
        <source>偏移
调试后</source>
        <translation>Offset
after</translation>
    </message>
    <message>
        <source>平均
(℃)</source>
        <translation>Mean
(°C)</translation>
    </message>
    <message>
        <source>波动
(℃)</source>
        <translation>Spread
(°C)</translation>
    </message>
    <message>
        <source>%1: %2 至 %3 (%4), 采样 %5 次</source>
        <translation>%1: %2 to %3 (%4), %5 readings</translation>
    </message>
    <message>
        <source>%1: 没有读数</source>
        <translation>%1: no readings</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分 %2 秒</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 小时 %2 分</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>参考
(℃)</source>
        <translation>Reference
(°C)</translation>
    </message>
    <message>
        <source>校准前
平均</source>
        <translation>Mean
before</translation>
    </message>
    <message>
        <source>原偏移</source>
        <translation>Old offset</translation>
    </message>
    <message>
        <source>新偏移</source>
        <translation>New offset</translation>
    </message>
    <message>
        <source>校准后
平均</source>
        <translation>Mean
after</translation>
    </message>
    <message>
        <source>检查时出现断线</source>
        <translation>read open while checking</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>生成程序</source>
        <translation>Made by</translation>
    </message>
    <message>
        <source>原有文件保持不变。</source>
        <translation>The existing file is unchanged.</translation>
    </message>
    <message>
        <source>记录已停止: 无法写入 %1: %2。已写入的 %3 行已保存。</source>
        <translation>Logging stopped: %1 cannot be written: %2. The %3 rows written are kept.</translation>
    </message>
    <message>
        <source>模块连续 %1 次没有应答: 模块再应答时自动继续。</source>
        <translation>The module did not answer %1 times in a row: polling resumes when it answers again.</translation>
    </message>
    <message>
        <source>%1 (%2)  %3 bit/s  站号 %4    %5 至 %6</source>
        <translation>%1 (%2)  %3 bit/s  station %4    %5 to %6</translation>
    </message>
    <message>
        <source>VX36-M 实时记录</source>
        <translation>VX36-M live log</translation>
    </message>
    <message>
        <source>开始时间</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>采样间隔</source>
        <translation>Poll interval</translation>
    </message>
    <message>
        <source>%1 毫秒</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>模块波特率代码</source>
        <translation>Module&apos;s baud-rate code</translation>
    </message>
</context>
</TS>
