@echo off
rem Shows the helper at work beside the game simulator, from the unpacked
rem folder: vostrel-sim starts vostrel-helper on examples\NAME.vsq and plays
rem examples\NAME.scn. Double-click it for the demo, or run "demo NAME" in
rem a Command Prompt for another example. Waits for a key at the end, so
rem the window stays open.
setlocal
set "here=%~dp0"
set "name=%~1"
if "%name%"=="" set "name=demo"
if exist "%here%examples\%name%.scn" goto run
echo demo: there is no example called %name%. The examples are:
pushd "%here%examples"
for %%f in (*.scn) do echo   %%~nf
popd
set status=2
goto end

:run
rem The command file and the files the script writes go to a folder of
rem their own; the console log is C:\helper.log, as the game writes it.
set "work=%TEMP%\vostrel-demo"
if exist "%work%" rmdir /s /q "%work%"
mkdir "%work%"
pushd "%here%examples"
"%here%vostrel-sim.exe" --helper "%here%vostrel-helper.exe" --cfg "%work%\writescript.cfg" --script "%name%.vsq" --scenario "%name%.scn"
set status=%errorlevel%
popd
:end
echo.
if "%status%"=="0" (echo The demo ran as it should.) else (echo The demo failed: exit status %status%.)
pause
exit /b %status%
