@echo off
rem Shows the helper at work beside the game simulator, from the unpacked
rem folder: vostrel-sim starts vostrel-helper on examples\NAME.vsq and plays
rem examples\NAME.scn. Double-click it for the demo, or run "demo NAME" in
rem a Command Prompt for another example; "/keep" keeps the demo's files.
rem Waits for a key at the end, so the window stays open.
rem
rem Everything the demo writes, the console log too, goes into a folder of
rem its own under %TEMP%, which it removes at the end: a player's account
rem may not write in C:\, and a C:\helper.log left there would later hide
rem a game's own log from the helper.
setlocal
set "here=%~dp0"
set "name="
set "keep="
:options
if "%~1"=="" goto chosen
if "%~1"=="/?" goto usage
if /i "%~1"=="/keep" (set "keep=1") else if /i "%~1"=="--keep" (set "keep=1") else (set "name=%~1")
shift
goto options

:usage
echo Shows the helper at work beside a simulated game.
echo   demo [NAME] [/keep]
echo NAME is an example in the examples folder (demo when none is given);
echo /keep keeps the demo's files (the console log, writescript.cfg) afterwards.
set status=0
goto end

:chosen
if "%name%"=="" set "name=demo"
if exist "%here%examples\%name%.scn" goto programs
echo demo: there is no example called %name%. The examples are:
pushd "%here%examples"
for %%f in (*.scn) do echo   %%~nf
popd
set status=2
goto end

:programs
rem Opened from inside the ZIP, Windows unpacks demo.cmd alone.
if exist "%here%vostrel-sim.exe" if exist "%here%vostrel-helper.exe" goto folder
echo demo: vostrel-sim.exe and vostrel-helper.exe must be beside demo.cmd.
echo Unpack the whole ZIP first (right-click it, Extract All...), then run
echo demo.cmd in the folder it made.
set status=2
goto end

:folder
if "%TEMP%"=="" set "TEMP=%LOCALAPPDATA%\Temp"
:pick
set "work=%TEMP%\vostrel-demo-%RANDOM%"
if exist "%work%" goto pick
mkdir "%work%" 2>nul
if exist "%work%\" goto run
echo demo: cannot make the folder %work% for the demo's files.
echo Check that the folder %TEMP% exists and that you may write in it.
set "work="
set status=2
goto end

:run
set "VOSTREL_LOG=%work%\helper.log"
pushd "%here%examples"
"%here%vostrel-sim.exe" --helper "%here%vostrel-helper.exe" --cfg "%work%\writescript.cfg" --script "%name%.vsq" --scenario "%name%.scn"
set status=%errorlevel%
popd
if not defined keep rmdir /s /q "%work%"
echo.
if "%status%"=="0" goto ran
if "%status%"=="1" goto stepfailed
if "%status%"=="2" goto nostart
echo The demo failed: vostrel-sim ended with exit status %status%.
echo Run it once more; if it fails again, report the lines above.
goto end

:ran
echo The demo ran as it should. The [game] lines are the simulated game, the
echo [helper] lines the helper beside it: each pulse flipped the trigger, and
echo the helper's pass answered it with the lines after it. At the end the
echo demo pressed q, which ends the helper.
goto end

:stepfailed
echo The demo failed: a step of examples\%name%.scn did not come about, or the
echo helper ended early (the vostrel-sim line above says which). Run it once
echo more; if it fails again, report the lines above.
goto end

:nostart
echo The demo could not start: the vostrel-sim line above says why. If it is
echo the helper that cannot start, a security program may have stopped it:
echo unpack the ZIP again into a folder of your own and run demo.cmd there.
goto end

:end
if defined keep if defined work echo The demo's files are kept in %work%.
echo.
pause
exit /b %status%
